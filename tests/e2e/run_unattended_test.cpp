// Unattended installations: --agree and --install-dir answer the pages for
// the user, the integrity test runs where the archive is (--no-test skips
// it), and any other question ends the run with exit code 3 and what the
// installer asked.
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/console/unattended.h"
#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;
using Args = std::vector<std::string>;

class UnattendedRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        twrel::PinTimeZone();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
        ASSERT_EQ(twrel::MakeSignedArchive(Archive()), "");
        // The directory field starts with what an earlier run left, longer
        // than the directory typed: the field is cleared first.
        WriteFile(C() + "/DL/TARNWICK.INS", "C:\\DL\r\nC:\\EARLIER\\PLACE\r\n");
    }
    std::string Archive() const { return C() + "/DL/TW-150.ZIP"; }
    TwRun Run(Args args) const {
        args.insert(args.begin(), {"--drive", "C=" + C(), "--start", "C:\\DL"});
        return RunTw150(args);
    }
    void ExpectInstalledIn(const std::string& sub) {
        for (const auto& [name, data] : twrel::ReleaseFiles())
            EXPECT_EQ(ReadFile(C() + "/" + sub + "/" + name), data) << sub << "/" << name;
    }
};

// The unattended run and its key script end on the same screen with the
// same files.
TEST_F(UnattendedRun, InstallsWhereTheOptionSaysAsItsKeyScriptDoes) {
    TwRun run = Run({"--agree", "--install-dir", "c:\\tw"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(SummaryLine(run).rfind("tw-150: installed afresh (exit code 0); installation "
                                     "directory C:\\TW = " +
                                         C() + "/TW; ",
                                     0),
              0u)
        << run.err;
    EXPECT_EQ(BeforeSummary(run), "");
    ExpectInstalledIn("TW");
    EXPECT_FALSE(fs::exists(C() + "/EARLIER"));
    EXPECT_EQ(ReadFile(C() + "/DL/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_EQ(run.screen.keys, "{T:00}{W:00}{Enter:00}");

    host::Answers answers;
    answers.agree = answers.installDirGiven = true;
    answers.installDir = "c:\\tw";
    std::string script = host::UnattendedScript(answers);
    EXPECT_EQ(script, "xAGREE{Enter}{F10}{Del*56}c:\\tw{F10}");
    fs::remove_all(C() + "/TW");
    WriteFile(C() + "/DL/TARNWICK.INS", "C:\\DL\r\nC:\\EARLIER\\PLACE\r\n");
    TwRun keys = Run({"--keys", script});
    ASSERT_EQ(keys.exitCode, 0) << keys.err;
    ExpectInstalledIn("TW");
    EXPECT_EQ(keys.screen.cells, run.screen.cells);
}

// The field takes a directory of its whole width, 56 characters (57 are
// refused), and one whose name holds characters of the key notation, typed
// as themselves.
TEST_F(UnattendedRun, TheDirectoryIsTypedWhateverItsLengthAndCharacters) {
    std::string longest = "C:";
    for (int n = 0; n < 6; ++n) longest += n < 5 ? "\\ABCDEFG" + std::to_string(n) : "\\ZZZZZZZZ";
    ASSERT_EQ(longest.size(), 56u);
    std::string longestHost = longest.substr(3);
    for (char& ch : longestHost)
        if (ch == '\\') ch = '/';
    struct Case {
        std::string dir, host; // host: below C:, "" when refused
    } cases[] = {
        {longest, longestHost},     {longest + "Z", ""},      {"C:\\{DEL}\\X}{", "{DEL}/X}{"},
        {"C:\\{F10}{{", "{F10}{{"}, {"c:\\{enter", "{ENTER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        // The page makes the last directory; those above it are there.
        if (c.host.find('/') != std::string::npos)
            fs::create_directories(C() + "/" + c.host.substr(0, c.host.rfind('/')));
        TwRun run = Run({"--agree", "--no-test", "--install-dir", c.dir});
        if (c.host.empty()) {
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_NE(run.err.find("holds 56 characters, not 57"), std::string::npos) << run.err;
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.err;
        ExpectInstalledIn(c.host);
        fs::remove_all(C() + "/" + c.host.substr(0, c.host.find('/')));
    }
}

// Where the integrity test runs, a changed archive shows it: the warning
// is a question only --install-anyway answers; --no-test never asks it.
// Without the archive the run goes on untested.
TEST_F(UnattendedRun, TheIntegrityTestRunsWhereTheArchiveIsUnlessSkipped) {
    const std::string warning =
        "tw-150: the release archive failed the integrity test, and the installer asks whether "
        "to install anyway or to cancel; --install-anyway installs anyway, --no-test skips the "
        "test\n";
    twrel::ChangeByte(Archive(), 40);
    struct Case {
        Args options;
        int exitCode;
        std::string err;
    } cases[] = {
        {{}, 3, warning},
        {{"--install-anyway"}, 0, ""},
        {{"--no-test"}, 0, ""},
        {{"--no-test", "--install-anyway"}, 0, ""},
    };
    for (const Case& c : cases) {
        fs::remove_all(C() + "/TW");
        Args args = {"--agree", "--install-dir", "C:\\TW"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        TwRun run = Run(args);
        SCOPED_TRACE(testing::PrintToString(c.options));
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(BeforeSummary(run), c.err);
        if (c.exitCode == 0) {
            ExpectInstalledIn("TW");
        } else {
            EXPECT_FALSE(fs::exists(C() + "/TW"));
            EXPECT_EQ(run.screen.Text(0, 0, 21), "RELEASE FILE CORRUPT:");
        }
    }
    fs::remove(Archive());
    fs::remove_all(C() + "/TW");
    TwRun run = Run({"--agree", "--install-dir", "C:\\TW"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectInstalledIn("TW");
}

TEST_F(UnattendedRun, AQuestionNoOptionAnswersEndsWithThree) {
    struct Case {
        Args args;
        std::string err;
        const char* status = "INSTALLATION: F10";
    } cases[] = {
        {{"--agree"},
         "tw-150: the installer asks for the installation directory; --install-dir DIR names "
         "it\n"},
        {{"--agree", "--install-dir", "C:\\NO\\SUCH"},
         "tw-150: the installer says: ERROR: \"C:\\NO\\SUCH\" cannot be created\n"},
        // The page after a critical error, which offers a retry, is still the
        // install-directory page.
        {{"--agree", "--install-dir", "B:\\TW", "--no-disk", "B"},
         "tw-150: the installer says: ERROR: \"B:\\TW\" cannot be created\n",
         "INSTALLATION: Drive"},
        {{"--agree", "--install-dir", "C:\\TW", "--read-only", "C"},
         "tw-150: the installer says: ERROR: \"C:\\TW\" cannot be created\n",
         "INSTALLATION: Disk "},
    };
    for (const Case& c : cases) {
        TwRun run = Run(c.args);
        EXPECT_EQ(run.exitCode, 3) << c.err;
        EXPECT_EQ(BeforeSummary(run), c.err);
        EXPECT_EQ(SummaryLine(run).rfind("tw-150: not finished: the installer asked what no "
                                         "option answers (exit code 3); ",
                                         0),
                  0u)
            << run.err;
        EXPECT_EQ(run.screen.Text(0, 0, 19).substr(0, std::strlen(c.status)), c.status);
        EXPECT_FALSE(fs::exists(C() + "/TW.EXE"));
    }
}

// A fatal stop on the way is the installer's own exit code, its message
// on standard error.
TEST_F(UnattendedRun, AFatalStopEndsWithTheInstallersCode) {
    TwRun run = Run({"--agree", "--install-dir", "C:\\TW", "--free", "C=1000"});
    EXPECT_EQ(run.exitCode, 200);
    EXPECT_NE(run.err.find("tw-150: the installer stopped: Insufficient disk space, an "
                           "additional "),
              std::string::npos)
        << run.err;
}

} // namespace
