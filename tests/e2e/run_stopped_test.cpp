// Headless runs that the installer stops with a fatal message: the message
// stands on the screen, where nobody looks, so the runner also writes it on
// standard error with the exit code.
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/release_support.h"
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
    static std::string Stopped(const std::string& message) {
        return "tw-150: the installer stopped: " + message + " (exit code 200)\n";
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
        EXPECT_EQ(run.err.rfind("tw-150: the installer stopped: " + c.message, 0), 0u)
            << c.what << ": " << run.err;
        EXPECT_NE(run.err.find(" (exit code 200)\n"), std::string::npos) << run.err;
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
    EXPECT_EQ(run.err, Stopped("--- ERROR: TW-USA.TXT cannot be replaced; --- ERROR: "
                               "TWHELP.IDX cannot be replaced; Nothing has been changed."));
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
                                                     "required\\. \\(exit code 200\\)\n")))
        << run.err;
}

// A finished or cancelled run says nothing.
TEST_F(StoppedRun, ACompletedOrCancelledRunSaysNothing) {
    for (const char* keys : {" AGREE{Enter}{Esc}C:\\TW{F10}", " {Esc}"}) {
        TwRun run = Tw150({"--keys", keys});
        EXPECT_EQ(run.exitCode, 0) << keys;
        EXPECT_EQ(run.err, "") << keys;
    }
}

} // namespace
