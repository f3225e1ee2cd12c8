// Key scripts: parsing, the notation of waiting keys, and the key source
// typing into the BIOS keyboard ring as the program reads and polls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/console/keyscript.h"
#include "platform/host/machine/machine.h"

namespace {

using host::ScriptKey;

std::vector<uint16_t> Words(const std::vector<ScriptKey>& keys) {
    std::vector<uint16_t> w;
    for (const ScriptKey& k : keys) w.push_back(k.word);
    return w;
}

TEST(KeyScript, ParsesKeysIntoTheWordsAKeyboardGives) {
    struct Case {
        const char* script;
        std::vector<uint16_t> words;
    } cases[] = {
        {"", {}},
        {"aZ 1", {0x1E61, 0x2C5A, 0x3920, 0x0231}},
        {"{Enter}{Esc}{Bksp}{Tab}", {0x1C0D, 0x011B, 0x0E08, 0x0F09}},
        {"{Ins}{Del}{Home}{End}{PgUp}{PgDn}", {0x5200, 0x5300, 0x4700, 0x4F00, 0x4900, 0x5100}},
        {"{Up}{Down}{Left}{Right}", {0x4800, 0x5000, 0x4B00, 0x4D00}},
        {"{F1}{F9}{F10}", {0x3B00, 0x4300, 0x4400}},
        {"{Ctrl+A}{Ctrl+N}{Ctrl+y}{Ctrl+Z}", {0x1E01, 0x310E, 0x1519, 0x2C1A}},
        {"{enter}{f10}", {0x1C0D, 0x4400}},           // names in any case
        {"{{}x{{", {0x1A7B, 0x1B7D, 0x2D78, 0x1A7B}}, // {{ is a brace, } is itself
        {"C:\\TW", {0x2E43, 0x273A, 0x2B5C, 0x1454, 0x1157}},
        {"a\r\nb\n", {0x1E61, 0x3062}}, // line ends of a script file
        {"é½", {0x0082, 0x00AB}},       // code page 437 beyond ASCII, typed with Alt
        {"{#1C0D}{#e0}", {0x1C0D, 0x00E0}},
    };
    for (const Case& c : cases) {
        std::vector<ScriptKey> keys;
        std::string error;
        ASSERT_TRUE(host::ParseKeyScript(c.script, &keys, &error)) << c.script << ": " << error;
        EXPECT_EQ(Words(keys), c.words) << c.script;
    }
}

TEST(KeyScript, MarksTheKeysOfAheadGroups) {
    std::vector<ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(host::ParseKeyScript("a{Ahead}bc{/Ahead}d{ahead}e{/ahead}", &keys, &error));
    std::vector<bool> ahead;
    for (const ScriptKey& k : keys) ahead.push_back(k.ahead);
    EXPECT_EQ(ahead, (std::vector<bool>{false, true, true, false, true}));
}

TEST(KeyScript, RefusesWhatIsNoKey) {
    const char* bad[] = {"{Nope}",   "ab{Enter",  "{Ctrl+1}",       "{#12345}", "{#xy}",
                         "{Ahead}a", "a{/Ahead}", "{Ahead}{Ahead}", "a\tb",     "€"};
    for (const char* script : bad) {
        std::vector<ScriptKey> keys;
        std::string error;
        EXPECT_FALSE(host::ParseKeyScript(script, &keys, &error)) << script;
        EXPECT_FALSE(error.empty()) << script;
    }
}

TEST(KeyScript, WritesWaitingKeysInScriptNotation) {
    struct Case {
        uint16_t word;
        const char* text;
    } cases[] = {
        {0x0054, "T"},     {0x1157, "W"},        {0x000D, "{Enter}"}, {0x1C0D, "{Enter}"},
        {0x011B, "{Esc}"}, {0x4400, "{F10}"},    {0x4B00, "{Left}"},  {0x1A7B, "{{"},
        {0x1B7D, "}"},     {0x1E01, "{Ctrl+A}"}, {0x0082, "é"},       {0x00E0, "α"},
        {0x3920, " "},     {0x2D00, "{#2D00}"},  {0x47E0, "{#47E0}"}, {0x0E7F, "{#0E7F}"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::KeyNotation(c.word), c.text) << std::hex << c.word;
    EXPECT_EQ(host::KeysNotation({0x0054, 0x0057, 0x000D}), "TW{Enter}");
}

TEST(KeyScript, NotationReadsBackAsTheSameKeys) {
    std::vector<uint16_t> words = {0x1E61, 0x1C0D, 0x4400, 0x1A7B, 0x2D00, 0x0082, 0x310E};
    std::vector<ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(host::ParseKeyScript(host::KeysNotation(words), &keys, &error)) << error;
    EXPECT_EQ(Words(keys), words);
}

// The key source against the machine's BIOS: 07h and the key test take keys
// from the ring, any other service is work.
class KeySourceTest : public ::testing::Test {
  protected:
    void SetUp() override { host::ResetBios(false); }
    void TearDown() override { host::SetKeySource(nullptr); }
    void Script(const char* text) {
        std::vector<ScriptKey> keys;
        std::string error;
        ASSERT_TRUE(host::ParseKeyScript(text, &keys, &error)) << error;
        source = std::make_unique<host::ScriptKeySource>(keys);
        host::SetKeySource(source.get());
    }
    static void Work() { BiosVideoMode(); }
    static std::string Ring() { return host::KeysNotation(host::RingContents()); }
    std::unique_ptr<host::ScriptKeySource> source;
};

TEST_F(KeySourceTest, TypesAKeyOnlyWhenTheProgramWaits) {
    Script("ab{F10}");
    Work();
    EXPECT_EQ(Ring(), "");
    EXPECT_EQ(Int21ReadCharNoEcho(), 'a');
    EXPECT_EQ(Ring(), "");
    EXPECT_EQ(Int21ReadCharNoEcho(), 'b');
    EXPECT_EQ(Int21ReadCharNoEcho(), 0);
    EXPECT_EQ(Int21ReadCharNoEcho(), 0x44);
    EXPECT_THROW(Int21ReadCharNoEcho(), host::KeysExhausted);
}

TEST_F(KeySourceTest, ASingleKeyTestGetsNothingAPollingLoopGetsTheKey) {
    Script("xy");
    EXPECT_FALSE(BiosKeyAvailable()); // as a flush asks
    Work();
    EXPECT_FALSE(BiosKeyAvailable());
    EXPECT_EQ(source->Remaining(), 2u);
    EXPECT_TRUE(BiosKeyAvailable()); // asked again at once: the program polls
    EXPECT_EQ(Ring(), "x");
    EXPECT_EQ(Int21ReadCharNoEcho(), 'x');
}

TEST_F(KeySourceTest, AheadKeysArriveOnceTheKeyBeforeThemIsTakenAndWorkGoesOn) {
    Script("a{Ahead}bc{/Ahead}d");
    EXPECT_FALSE(BiosKeyAvailable());
    EXPECT_TRUE(BiosKeyAvailable()); // 'a' typed, not yet taken
    Work();
    EXPECT_EQ(Ring(), "a");
    EXPECT_EQ(Int21ReadCharNoEcho(), 'a');
    EXPECT_EQ(Ring(), "");
    Work();
    EXPECT_EQ(Ring(), "bc");
    // A flush finds them waiting and takes them; then 'd' comes on a wait.
    EXPECT_TRUE(BiosKeyAvailable());
    EXPECT_EQ(Int21ReadCharNoEcho(), 'b');
    EXPECT_TRUE(BiosKeyAvailable());
    EXPECT_EQ(Int21ReadCharNoEcho(), 'c');
    EXPECT_FALSE(BiosKeyAvailable());
    Work();
    EXPECT_EQ(Int21ReadCharNoEcho(), 'd');
    EXPECT_THROW(Int21ReadCharNoEcho(), host::KeysExhausted);
}

TEST_F(KeySourceTest, AheadKeysAtTheStartArriveWithTheFirstWork) {
    Script("{Ahead}pq{/Ahead}r");
    EXPECT_EQ(Ring(), "");
    Work();
    EXPECT_EQ(Ring(), "pq");
    EXPECT_EQ(Int21ReadCharNoEcho(), 'p');
    EXPECT_EQ(Int21ReadCharNoEcho(), 'q');
    EXPECT_EQ(Int21ReadCharNoEcho(), 'r');
}

TEST_F(KeySourceTest, AheadKeysComeOnAWaitWhenNoWorkCameBetween) {
    Script("a{Ahead}b{/Ahead}");
    EXPECT_EQ(Int21ReadCharNoEcho(), 'a');
    EXPECT_EQ(Int21ReadCharNoEcho(), 'b');
    EXPECT_THROW(Int21ReadCharNoEcho(), host::KeysExhausted);
}

TEST_F(KeySourceTest, TheRingHoldsFifteenAheadKeysAndDropsTheRest) {
    Script("{Ahead}ABCDEFGHIJKLMNOPQRST{/Ahead}Z");
    Work();
    EXPECT_EQ(Ring(), "ABCDEFGHIJKLMNO");
    for (char c = 'A'; c <= 'O'; ++c) EXPECT_EQ(Int21ReadCharNoEcho(), c);
    EXPECT_EQ(Int21ReadCharNoEcho(), 'Z');
}

} // namespace
