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
        {"{Del*3}{F10*1}", {0x5300, 0x5300, 0x5300, 0x4400}}, // a key repeated
        {"{x:00*2}{#4400*2}", {0x0078, 0x0078, 0x4400, 0x4400}},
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
    const char* bad[] = {"{Nope}",   "ab{Enter",   "{Ctrl+1}",       "{#12345}", "{#xy}",
                         "{Ahead}a", "a{/Ahead}",  "{Ahead}{Ahead}", "a\tb",     "€",
                         "{Del*0}",  "{Del*1000}", "{Del*}",         "{*3}",     "{Ahead*2}"};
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
        // what the keyboard gives: the character, its name
        {0x1454, "T"},
        {0x1157, "W"},
        {0x1C0D, "{Enter}"},
        {0x011B, "{Esc}"},
        {0x4400, "{F10}"},
        {0x4B00, "{Left}"},
        {0x1A7B, "{{"},
        {0x1B7D, "}"},
        {0x1E01, "{Ctrl+A}"},
        {0x3920, " "},
        {0x0082, "é"}, // beyond ASCII: Alt and the keypad, scan code 0
        {0x00E0, "α"},
        // characters with another scan code: as a program queues them (0) or
        // from another key
        {0x0054, "{T:00}"},
        {0x0023, "{#:00}"},
        {0x003A, "{::00}"},
        {0x0020, "{ :00}"},
        {0x000D, "{Enter:00}"},
        {0xE00D, "{Enter:E0}"}, // the keypad's Enter
        {0x0008, "{Bksp:00}"},
        {0x0015, "{Ctrl+U:00}"},
        {0x3082, "{é:30}"},
        // no character of its own, a brace or a grey key: the word
        {0x2D00, "{#2D00}"},
        {0x0000, "{Break}"}, // the word Ctrl+Break leaves
        {0x007B, "{#007B}"},
        {0x007D, "{#007D}"},
        {0x47E0, "{#47E0}"},
        {0x0E7F, "{#0E7F}"},
        {0x001C, "{#001C}"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::KeyNotation(c.word), c.text) << std::hex << c.word;
    // The installer's queued command.
    EXPECT_EQ(host::KeysNotation({0x0054, 0x0057, 0x000D}), "{T:00}{W:00}{Enter:00}");
}

TEST(KeyScript, ReadsCharactersWithAScanCodeOfTheirOwn) {
    struct Case {
        const char* script;
        std::vector<uint16_t> words;
    } cases[] = {
        {"{T:00}{t:1}{é:30}{::3A}{ :0}", {0x0054, 0x0174, 0x3082, 0x3A3A, 0x0020}},
        {"{Enter:00}{esc:e0}{Ctrl+Z:00}{F10:44}", {0x000D, 0xE01B, 0x001A, 0x4400}},
        {"{#:00}{#1}", {0x0023, 0x0001}},
    };
    for (const Case& c : cases) {
        std::vector<ScriptKey> keys;
        std::string error;
        ASSERT_TRUE(host::ParseKeyScript(c.script, &keys, &error)) << c.script << ": " << error;
        EXPECT_EQ(Words(keys), c.words) << c.script;
    }
    const char* bad[] = {"{T:}",       "{T:100}",   "{T:0G}",     "{:00}",     "{TW:00}",
                         "{#1C0D:00}", "{\x01:00}", "{Ahead:00}", "{T:00:00}", "{#1:00}"};
    for (const char* script : bad) {
        std::vector<ScriptKey> keys;
        std::string error;
        EXPECT_FALSE(host::ParseKeyScript(script, &keys, &error)) << script;
    }
}

// Every one of the 65,536 words: its notation reads back as that word alone,
// also behind and before other keys.
TEST(KeyScript, EveryWordReadsBackAsItself) {
    int wrong = 0;
    for (uint32_t w = 0; w <= 0xFFFF; ++w) {
        uint16_t word = static_cast<uint16_t>(w);
        std::string text = "a";
        text += host::KeyNotation(word);
        text += "{Enter}";
        std::vector<ScriptKey> keys;
        std::string error;
        bool ok = host::ParseKeyScript(text, &keys, &error);
        if (ok && Words(keys) == std::vector<uint16_t>{0x1E61, word, 0x1C0D}) continue;
        if (++wrong <= 10) ADD_FAILURE() << std::hex << word << " as " << text << ": " << error;
    }
    EXPECT_EQ(wrong, 0);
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
