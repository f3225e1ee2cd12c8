// The end of the install sequence: a release file that cannot be written
// ends the run with its error lines and exit code 200 instead of success.
#include <string>

#include "support/drive.h"

namespace {

using namespace reltest;

// Fresh installation from C:\DL into C:\TW, typed on the directory page.
constexpr const char* IntoTwKeys = " AGREE{Enter}{Esc}C:\\TW{F10}";

class FailedFilesTest : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        files = SampleFiles();
        image = relimage::Build(relimage::DefaultStub(), files, 77);
    }
    void ReadOnly(const std::string& sub, const std::string& name, const std::string& bytes) {
        WriteFile(C() + "/" + sub + name, bytes);
        chmod((C() + "/" + sub + name).c_str(), 0444);
    }
    void ExpectInstalledExcept(const std::string& sub, std::set<int> skipped) {
        for (int i = 1; i <= ReleaseEntryCount; ++i) {
            if (skipped.count(i)) continue;
            EXPECT_EQ(ReadBytes(C() + "/" + sub + relimage::NameOf(i)), files[i - 1]) << i;
        }
    }
    relimage::Files files;
    Bytes image;
};

// Release names that cannot be replaced are found before anything changes:
// one line for each in entry order, and the stop.
TEST_F(FailedFilesTest, FilesThatCannotBeReplacedStopTheRunBeforeAnythingChanges) {
    PutImage(image, "DL/TW-150.EXE");
    ReadOnly("TW/", "TW-USA.TXT", "old usa");
    ReadOnly("TW/", "TWHELP.IDX", "old index");
    WriteFile(C() + "/TW/NODELIST.AUT", std::string("nodes"));
    WriteFile(C() + "/TW/DATABASE.DAT", std::string("data"));

    TwRun run = Tw150({"--start", "C:\\DL", "--keys", IntoTwKeys});
    EXPECT_EQ(run.exitCode, 200) << run.out << run.err;
    ASSERT_TRUE(run.screen.valid);
    const std::string lines[] = {"--- ERROR: TW-USA.TXT cannot be replaced",
                                 "--- ERROR: TWHELP.IDX cannot be replaced",
                                 "Nothing has been changed."};
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(run.screen.Text(1 + n, 0, lines[n].size()), lines[n]) << "row " << 1 + n;
    // The directory as it was: no release file, no note's rename, no
    // final deletion, no journal.
    EXPECT_EQ(Names("TW"),
              (std::set<std::string>{"TW-USA.TXT", "TWHELP.IDX", "NODELIST.AUT", "DATABASE.DAT"}));
    EXPECT_EQ(ReadFile(C() + "/TW/TW-USA.TXT"), "old usa");
    EXPECT_EQ(ReadFile(C() + "/DL/TARNWICK.INS"),
              "C:\\DL\r\nC:\\TW\r\n"); // from the directory page
    EXPECT_EQ(run.screen.keys, "");
    EXPECT_EQ(run.screen.Char(23, 0), 0xC0) << "the screen is not closed up";
}

TEST_F(FailedFilesTest, AReadOnlyOldProgramStopsTheUpgradeBeforeItsCleanUp) {
    PutImage(image);
    ReadOnly("", "TW.EXE", "old program");
    WriteFile(C() + "/TW01.140", std::string("old overlay"));
    WriteFile(C() + "/DATABASE.DAT", std::string("data"));

    TwRun run = Tw150({});
    EXPECT_EQ(run.exitCode, 200) << run.out << run.err;
    EXPECT_NE(run.console.find("--- ERROR: TW.EXE cannot be replaced"), std::string::npos)
        << run.console;
    EXPECT_EQ(run.console.find("cannot be replaced"), run.console.rfind("cannot be replaced"))
        << "one file only";
    EXPECT_EQ(ReadFile(C() + "/TW.EXE"), "old program");
    EXPECT_EQ(ReadFile(C() + "/TW01.140"), "old overlay") << "no clean-up";
    EXPECT_FALSE(fs::exists(C() + "/TWUTIL.EXE"));
    EXPECT_EQ(ReadBytes(C() + "/TW-150.EXE"), image) << "kept for another try";
    EXPECT_EQ(ReadFile(C() + "/DATABASE.DAT"), "data");
    EXPECT_EQ(run.console.find("Upgrade to 1.50 is complete"), std::string::npos);
    EXPECT_EQ(run.screen.keys, "");
}

TEST_F(FailedFilesTest, WithEveryFileWrittenTheRunCompletes) {
    PutImage(image, "DL/TW-150.EXE");
    WriteFile(C() + "/TW/DATABASE.DAT", std::string("data"));
    ReadOnly("TW/", "DATABASE.IX", "index");

    TwRun run = Tw150({"--start", "C:\\DL", "--keys", IntoTwKeys});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    ExpectInstalledExcept("TW/", {});
    EXPECT_EQ(run.console.find("---"), std::string::npos) << run.console;
    EXPECT_FALSE(fs::exists(C() + "/TW/DATABASE.DAT"));
    EXPECT_EQ(ReadFile(C() + "/TW/DATABASE.IX"), "index");
    EXPECT_EQ(ReadFile(C() + "/TW/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_EQ(ReadFile(C() + "/DL/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_EQ(ReadBytes(C() + "/DL/TW-150.EXE"), image);
    EXPECT_EQ(run.screen.keys, "{T:00}{W:00}{Enter:00}");
}

} // namespace
