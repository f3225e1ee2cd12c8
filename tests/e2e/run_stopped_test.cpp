// How headless runs end on standard error: a fatal message stands on the
// screen, where nobody looks, so the runner's last line, the summary, gives
// it with the exit code; a completed or cancelled run says so in the same
// line, with the installation directory and the files written.
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;
namespace fs = std::filesystem;
using Args = std::vector<std::string>;

class StoppedRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/TW-150.EXE"), "");
    }
    // The summary of a stop before the installer wrote anything.
    static std::string Stopped(const std::string& message) {
        return "tw-150: the installer stopped: " + message +
               " (exit code 200); installation directory none; files written: none\n";
    }
};

TEST_F(StoppedRun, TheFatalMessageGoesToStandardErrorToo) {
    struct Case {
        const char* what;
        Args args;
        std::string message;
    } cases[] = {
        {"a parameter", {"--", "/X"}, "No parameters are applicable"},
        {"no room", {"--free", "C=1000"}, "Insufficient disk space, an additional "},
        {"no file", {"--program", "C:\\NONE.EXE"}, "Unable to open release file"},
    };
    for (const Case& c : cases) {
        TwRun run = Tw150(c.args);
        EXPECT_EQ(run.exitCode, 200) << c.what;
        EXPECT_EQ(SummaryLine(run).rfind("tw-150: the installer stopped: " + c.message, 0), 0u)
            << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(" (exit code 200); installation directory none; files written: "
                               "none\n"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out, "");
    }
    // A changed byte of the payload: the whole message line.
    twrel::ChangeByte(C() + "/TW-150.EXE", 46100);
    TwRun run = Tw150({});
    EXPECT_EQ(run.exitCode, 200);
    EXPECT_EQ(run.err, Stopped("Release file invalid"));
}

// Each file in the way has its line; they make one message with the stop.
TEST_F(StoppedRun, SeveralErrorLinesMakeOneMessage) {
    for (const char* name : {"TW-USA.TXT", "TWHELP.IDX"}) {
        WriteFile(C() + "/TW/" + name, "old");
        chmod((C() + "/TW/" + name).c_str(), 0444);
    }
    TwRun run = Tw150({"--keys", " AGREE{Enter}{Esc}C:\\TW{F10}"});
    EXPECT_EQ(run.exitCode, 200);
    // It stopped in the installation directory before anything changed
    // there, having written TARNWICK.INS in the start directory.
    EXPECT_EQ(run.err, "tw-150: the installer stopped: --- ERROR: TW-USA.TXT cannot be "
                       "replaced; --- ERROR: TWHELP.IDX cannot be replaced; Nothing has been "
                       "changed. (exit code 200); installation directory C:\\TW = " +
                           C() + "/TW; files written: 1 in " + C() + "\n");
}

// A stop over a page's own text (the check in clusters, made over the
// progress page before the extraction): the message alone, none of the
// page's text written before it.
TEST_F(StoppedRun, AStopOverAPageGivesTheMessageAlone) {
    const long cluster = 65536;
    long room = static_cast<long>(fs::file_size(C() + "/TW-150.EXE")) + 2 * cluster;
    TwRun run = Tw150({"--free", "C=" + std::to_string(room), "--cluster",
                       "C=" + std::to_string(cluster), "--keys", " AGREE{Enter}{Esc}C:\\TW{F10}"});
    EXPECT_EQ(run.exitCode, 200) << run.err;
    EXPECT_TRUE(std::regex_match(run.err, std::regex("tw-150: the installer stopped: Insufficient "
                                                     "disk space, an additional [0-9]+k is "
                                                     "required\\. \\(exit code 200\\); .*\n")))
        << run.err;
}

// A completed or cancelled run, which both end with exit code 0, says which
// in its one line, and where the files went: the nineteen release files and
// TARNWICK.INS in the installation directory, TARNWICK.INS in the start
// directory (the directory page's test file, made and deleted, is none).
TEST_F(StoppedRun, ACompletedOrCancelledRunSaysWhichInOneLine) {
    struct Case {
        const char* keys;
        std::string says;
    } cases[] = {
        {" AGREE{Enter}{Esc}C:\\TW{F10}",
         "tw-150: installed afresh (exit code 0); installation directory C:\\TW = " + C() +
             "/TW; files written: 20 in " + C() + "/TW, 1 in " + C() + "\n"},
        {" {Esc}", "tw-150: cancelled (exit code 0); installation directory none; files written: "
                   "none\n"},
        {" AGREE{Enter}",
         "tw-150: not finished: the key script is used up (exit code 3); installation directory "
         "none; files written: none\n"},
    };
    for (const Case& c : cases) {
        TwRun run = Tw150({"--keys", c.keys});
        EXPECT_EQ(SummaryLine(run) + "\n", c.says) << c.keys;
        EXPECT_EQ(BeforeSummary(run).find("tw-150: the installer stopped"), std::string::npos);
    }
}

} // namespace
