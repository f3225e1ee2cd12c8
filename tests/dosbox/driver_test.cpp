// The DOSBox driver itself, on the small DOS tools of this directory: the
// exit code, the stand-ins' records, and every key of the script notation
// arriving as the installer reads it.
#include "dosbox/driver.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "dosbox/dosbox_env.h"
#include "platform/host/console/keyscript.h"

namespace {

class DosboxDriverTest : public DosboxTest {};

TEST_F(DosboxDriverTest, StandInRecordsItsTailAndDirectoryAndMakesTheNamedFile) {
    WriteFile(c / "WORK" / "KEEP.TXT", "x");
    DosboxOptions o = Options("C:\\WORK", "D:\\BIN\\CALLREC.COM  EXPORT OUT.TXT *.AUT ");
    DosboxResult r = RunInDosbox(o);
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    const std::string line = "CALLREC.COM|EXPORT OUT.TXT *.AUT|C:\\WORK\r\n";
    EXPECT_EQ(r.calls, line);
    EXPECT_EQ(ReadFile(c / "WORK" / "OUT.TXT"), line);
    EXPECT_EQ(r.waits, 0);
    EXPECT_TRUE(r.ring.empty());
}

TEST_F(DosboxDriverTest, EveryKeyOfTheNotationArrivesThroughFunction07) {
    // Every printable character that is not a plain letter or digit, a few
    // of those, and every named key.
    const std::string script =
        "aZ09 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{{|}~"
        "{Enter}{Bksp}{Tab}{Ins}{Del}{Home}{End}{PgUp}{PgDn}{Up}{Down}{Left}{Right}"
        "{F1}{F5}{F10}{Ctrl+A}{Ctrl+N}{Ctrl+Y}{Esc}";
    std::vector<host::ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(host::ParseKeyScript(script, &keys, &error)) << error;
    std::string expected;
    for (const host::ScriptKey& k : keys) {
        expected += static_cast<char>(k.word & 0xFF);
        if ((k.word & 0xFF) == 0) expected += static_cast<char>(k.word >> 8);
    }
    DosboxOptions o = Options("C:\\", "D:\\BIN\\KEYECHO.COM");
    o.keys = script;
    DosboxResult r = RunInDosbox(o);
    ASSERT_TRUE(r.finished) << r.error;
    EXPECT_EQ(r.exitCode, 0);
    ASSERT_EQ(r.keysRead.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(static_cast<uint8_t>(r.keysRead[i]), static_cast<uint8_t>(expected[i]))
            << "byte " << i << " of " << script;
}

TEST_F(DosboxDriverTest, AScriptThatRunsOutWhileTheProgramWaitsIsReported) {
    DosboxOptions o = Options("C:\\", "D:\\BIN\\KEYECHO.COM");
    o.keys = "ab";
    DosboxResult r = RunInDosbox(o);
    EXPECT_TRUE(r.keysExhausted) << r.error;
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.waits, 3);
}

} // namespace
