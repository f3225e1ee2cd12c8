// The integrity test of the release archive in whole runs: a signed archive
// passes without a word, a changed one brings up the warning page, whose F10
// installs anyway.
#include <sys/stat.h>

#include <string>

#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

// F10 on the release-archive page starts the test; after a pass the next
// page is the install-directory page, which takes C:\TW.
constexpr const char* TestThenIntoTw = " AGREE{Enter}{F10}C:\\TW{F10}";

class IntegrityRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
        ASSERT_EQ(twrel::MakeSignedArchive(Archive()), "");
    }
    std::string Archive() const { return C() + "/DL/TW-150.ZIP"; }
    long ArchiveSize() const { return static_cast<long>(fs::file_size(Archive())); }
};

TEST_F(IntegrityRun, ASignedArchivePassesWithoutTheWarningPageReadOnlyOrNot) {
    for (bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "writable");
        fs::remove_all(C() + "/TW");
        chmod(Archive().c_str(), readOnly ? 0444 : 0644);
        std::string archive = ReadFile(Archive());
        // On the warning page the keys of the directory would be ignored
        // and its F10 would leave the script used up on the next page.
        TwRun run = Tw150({"--start", "C:\\DL", "--keys", TestThenIntoTw});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(ReadFile(C() + "/TW/TW.EXE"), twrel::ReleaseFiles()[0].second);
        EXPECT_EQ(run.screen.keys, "{T:00}{W:00}{Enter:00}");
        EXPECT_EQ(ReadFile(Archive()), archive) << "the test writes nothing";
    }
}

TEST_F(IntegrityRun, OneChangedByteBringsUpTheWarningPage) {
    twrel::ChangeByte(Archive(), ArchiveSize() / 2);
    TwRun run = Tw150({"--start", "C:\\DL", "--keys", " AGREE{Enter}{F10}"});
    EXPECT_EQ(run.exitCode, 3) << "the warning page waits\n" << run.out << run.err;
    const TwScreen& s = run.screen;
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.Text(0, 0, 52), "RELEASE FILE CORRUPT: F10-Install anyway, ESC-Cancel");
    EXPECT_EQ(s.Text(2, 1, 21), "SOFTWARE INSTALLATION");
    EXPECT_EQ(s.Text(5, 5, 8), "WARNING!");
    EXPECT_EQ(s.Text(7, 21, 6), "FAILED");
    EXPECT_EQ(s.Text(10, 38, 5), "VIRUS");
    EXPECT_EQ(s.Text(17, 12, 53), "Do you wish to continue with the installation anyway?");
    // The highlighted words stand out of the frame-coloured text around.
    const uint8_t highlight = s.Attr(5, 5), frame = s.Attr(7, 5);
    EXPECT_NE(highlight, frame);
    for (int c = 21; c < 27; ++c) EXPECT_EQ(s.Attr(7, c), highlight) << "FAILED, column " << c;
    for (int c = 38; c < 43; ++c) EXPECT_EQ(s.Attr(10, c), highlight) << "VIRUS, column " << c;
    EXPECT_EQ(s.Attr(7, 27), frame);
    EXPECT_EQ(s.Attr(10, 37), frame);
    EXPECT_TRUE(s.cursorHidden);
}

TEST_F(IntegrityRun, F10OnTheWarningPageInstallsAnyway) {
    twrel::ChangeByte(Archive(), 40);
    // Keys other than F10 and Esc do nothing on the warning page.
    TwRun run =
        Tw150({"--start", "C:\\DL", "--keys", " AGREE{Enter}{F10}x{Enter}{F10}C:\\TW{F10}"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const auto& [name, data] : twrel::ReleaseFiles())
        EXPECT_EQ(ReadFile(C() + "/TW/" + name), data) << name;
    EXPECT_EQ(run.screen.keys, "{T:00}{W:00}{Enter:00}");
}

} // namespace
