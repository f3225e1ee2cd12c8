// signzip's command line: --help and --version on standard output with exit
// 0, usage errors on standard error with exit 2 and a word on what is wrong,
// and an archive whose name starts with a dash behind --.
#include <gtest/gtest.h>

#include <string>

#include "support/files.h"

namespace {

using twtest::Quote;

class SignzipOptions : public twtest::TempDirTest {
  protected:
    // Runs signzip with the arguments (a shell word list) in the test's
    // directory: the exit code, standard output and standard error apart.
    int Signzip(const std::string& args, std::string* out, std::string* err) const {
        std::string errFile = dir + "/stderr.txt";
        int code = twtest::Shell("cd " + Quote(dir) + " && (" + Quote(TW_BUILD_DIR "/signzip") +
                                     " " + args + " 2>" + Quote(errFile) + ")",
                                 out);
        *err = twtest::ReadFile(errFile);
        return code;
    }
};

TEST_F(SignzipOptions, HelpAndVersionGoToStandardOutputWithExitZero) {
    struct Case {
        const char* args;
        const char* out; // what standard output starts with
    } cases[] = {
        {"--help", "usage: signzip ARCHIVE\n       signzip --check ARCHIVE\n"},
        {"-h", "usage: signzip ARCHIVE\n"},
        {"--version", "signzip " TW_VERSION "\n"},
        {"x.zip --version", "signzip " TW_VERSION "\n"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(Signzip(c.args, &out, &err), 0) << c.args;
        EXPECT_EQ(out.rfind(c.out, 0), 0u) << c.args << ":\n" << out;
        EXPECT_EQ(err, "") << c.args;
    }
    std::string out, err;
    Signzip("--help", &out, &err);
    for (const char* option : {"--check", "--version", "--help", "--"})
        EXPECT_NE(out.find(std::string("  ") + option + " "), std::string::npos) << option;
}

TEST_F(SignzipOptions, UsageErrorsSayWhatIsWrongWithExitTwo) {
    struct Case {
        const char* args;
        const char* says;
    } cases[] = {
        {"", "signzip: name the archive to sign\n"},
        {"--check", "signzip: --check wants the archive to test\n"},
        {"--bogus x.zip", "signzip: unknown option --bogus (an archive whose name starts with - "
                          "goes behind --)\n"},
        {"a.zip b.zip", "signzip: give one archive, not several (\"a.zip\" and \"b.zip\")\n"},
        {"--", "signzip: -- wants the archive behind it\n"},
        {"-- a.zip b.zip", "signzip: give one archive, not several\n"},
    };
    for (const Case& c : cases) {
        std::string out, err;
        EXPECT_EQ(Signzip(c.args, &out, &err), 2) << c.args;
        EXPECT_EQ(out, "") << c.args;
        EXPECT_EQ(err.rfind(c.says, 0), 0u) << c.args << ":\n" << err;
        EXPECT_NE(err.find("signzip --help"), std::string::npos) << c.args << ":\n" << err;
    }
}

TEST_F(SignzipOptions, AnArchiveNamedWithADashGoesBehindTheDoubleDash) {
    twtest::WriteFile(dir + "/read.me", "Tarnwick\n");
    ASSERT_EQ(twtest::Shell("cd " + Quote(dir) + " && zip -q -X ./-r.zip read.me"), 0);
    std::string out, err;
    EXPECT_EQ(Signzip("-r.zip", &out, &err), 2) << err;
    EXPECT_EQ(Signzip("-- -r.zip", &out, &err), 0) << err;
    EXPECT_EQ(Signzip("--check -- -r.zip", &out, &err), 0) << err;
    EXPECT_EQ(out, "-r.zip: integrity test passed\n");
}

} // namespace
