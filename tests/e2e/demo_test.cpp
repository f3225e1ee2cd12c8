// scripts/demo.sh on the built programs (--no-build), headless with a key
// script, on a demo directory of the test's own: the directory page offers
// C:\TW, and what the script reports afterwards is what the run did, read
// from its exit code and the files wherever they went.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using twtest::Quote;
using twtest::ReadFile;

class Demo : public twtest::TempDirTest {
  protected:
    std::string Drive() const { return dir + "/demo/drive"; }
    // Runs demo.sh with the options given; its output (both streams) in out.
    int Run(const std::string& options, std::string& out) const {
        return twtest::Shell(
            "TW_BUILD=" + Quote(TW_BUILD_DIR) + " TW_DEMO=" + Quote(dir + "/demo") + " " +
                Quote(TW_SOURCE_DIR "/scripts/demo.sh") + " --no-build " + options + " </dev/null",
            &out);
    }
};

TEST_F(Demo, DirectoryPageOffersCTwRememberedInTheReleaseDirectory) {
    std::string out;
    // The run stops on the directory page (the script is used up there).
    EXPECT_EQ(Run("--fresh --keys 'xAGREE{Enter}{Esc}' --screen " + Quote(dir + "/s.txt"), out), 3)
        << out;
    EXPECT_EQ(ReadFile(Drive() + "/DL/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    std::string screen = ReadFile(dir + "/s.txt");
    EXPECT_NE(screen.find("C:\\TW"), std::string::npos) << screen;
    EXPECT_NE(out.find("(exit code 3)"), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(Drive() + "/TW"));
}

// One drive through several runs, as a user would go: each run's report and
// what lies on the drive afterwards.
TEST_F(Demo, ReportsWhatEachRunDidWhereverTheFilesWent) {
    struct Step {
        const char* what;
        const char* options;
        int code;
        const char* report;    // the report line, with DIR for the host directory of the drive
        const char* installed; // host directory below the drive holding TW.EXE afterwards
    };
    const Step steps[] = {
        {"F10 on the offered directory", "--fresh --keys 'xAGREE{Enter}{Esc}{F10}'", 0,
         "Installed afresh: the files are in C:\\TW (DIR/TW)", "TW"},
        {"the same once more", "--no-dosbox --keys 'xAGREE{Enter}{Esc}{F10}'", 0,
         "Upgraded: the files of 1.50 are in C:\\TW (DIR/TW)", "TW"},
        {"Esc on the agreement", "--keys 'x{Esc}'", 0,
         "Cancelled: nothing was installed (exit code 0)", "TW"},
        {"no room on the drive", "--free C=1000 --keys 'x'", 200,
         "The installer stopped (exit code 200): Insufficient disk space, an additional", "TW"},
        {"the field cleared: into the release directory",
         "--fresh --keys 'xAGREE{Enter}{Esc}{Del}{Del}{Del}{Del}{Del}{F10}'", 0,
         "Installed afresh: the files are in C:\\DL (DIR/DL)", "DL"},
        {"the next run offers C:\\TW again", "--keys 'xAGREE{Enter}{Esc}{F10}'", 0,
         "Installed afresh: the files are in C:\\TW (DIR/TW)", "TW"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        std::string out;
        EXPECT_EQ(Run(s.options, out), s.code) << out;
        std::string report = s.report;
        if (size_t at = report.find("DIR"); at != std::string::npos) report.replace(at, 3, Drive());
        EXPECT_NE(out.find(report), std::string::npos) << out;
        // Every line fits an 80-column terminal, tw-150's summary included.
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
        EXPECT_NE(out.find("tw-150: "), std::string::npos) << out;
        EXPECT_TRUE(fs::exists(Drive() + "/" + s.installed + "/TW.EXE"));
        if (std::string(s.installed) == "DL") {
            // The installer deleted its own file there, and the report says so.
            EXPECT_FALSE(fs::exists(Drive() + "/DL/TW-150.EXE"));
            EXPECT_NE(out.find("removed its own TW-150.EXE"), std::string::npos) << out;
        }
    }
}

// demo/make-release.sh with a directory relative to where it is run: the
// 19 files there, the kits whole ZIP archives.
TEST_F(Demo, MakeReleaseTakesARelativeDirectory) {
    std::string out;
    ASSERT_EQ(twtest::Shell("cd " + Quote(dir) + " && TW_BUILD=" + Quote(TW_BUILD_DIR) + " " +
                                Quote(TW_SOURCE_DIR "/demo/make-release.sh") + " rel/ease",
                            &out),
              0)
        << out;
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir + "/rel/ease")) files += e.is_regular_file();
    EXPECT_EQ(files, 19);
    for (const char* kit : {"KITONE.ZIP", "KITTWO.ZIP"})
        EXPECT_EQ(twtest::Shell("unzip -tq " + Quote(dir + "/rel/ease/" + kit), &out), 0) << out;
}

} // namespace
