// Esc on the pages of a whole run: every page that offers it cancels the
// installation, except the release-archive page, where it only skips the
// integrity test.
#include <string>

#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

class CancelRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
    }
};

TEST_F(CancelRun, EscOnEveryPageThatOffersItCancelsWithNothingWritten) {
    struct Case {
        const char* page;
        bool changedArchive; // the integrity test fails: the warning page
        const char* keys;
    };
    const Case cases[] = {
        {"agreement", false, " {Esc}"},
        {"agreement, the word typed", false, " AGREE{Esc}"},
        {"warning page", true, " AGREE{Enter}{F10}{Esc}"},
        {"install-directory page", false, " AGREE{Enter}{Esc}{Esc}"},
        {"install-directory page, a directory typed", false, " AGREE{Enter}{Esc}C:\\TW{Esc}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        fs::remove(C() + "/DL/TW-150.ZIP");
        ASSERT_EQ(twrel::MakeSignedArchive(C() + "/DL/TW-150.ZIP"), "");
        if (c.changedArchive) twrel::ChangeByte(C() + "/DL/TW-150.ZIP", 100);

        TwRun run = Tw150({"--start", "C:\\DL", "--keys", c.keys});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        ExpectOnlyConsoleText(run.screen, {"Tarnwick installation cancelled."});
        EXPECT_EQ(run.screen.Attr(0, 0), 0x0F);
        EXPECT_EQ(run.screen.cursorRow, 1);
        EXPECT_EQ(run.screen.cursorCol, 0);
        EXPECT_FALSE(run.screen.cursorHidden);
        EXPECT_EQ(run.screen.keys, "");
        EXPECT_EQ(Names("DL"), (std::set<std::string>{"TW-150.EXE", "TW-150.ZIP"}));
        EXPECT_EQ(Names(), (std::set<std::string>{"DL"}));
    }
}

TEST_F(CancelRun, EscOnTheReleaseArchivePageOnlySkipsTheTest) {
    // F10 first, without an archive: the error stays, Esc still goes on.
    TwRun run = Tw150({"--start", "C:\\DL", "--keys", " AGREE{Enter}{F10}{Esc}"});
    EXPECT_EQ(run.exitCode, 3) << "the script ends on the next page\n" << run.out << run.err;
    const TwScreen& s = run.screen;
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.Text(15, 11, 29), "DIRECTORY TO INSTALL TARNWICK");
    EXPECT_EQ(s.Text(6, 5, 54), "Tarnwick will be installed in the specified directory.");
    EXPECT_EQ(s.Text(0, 0, 38), "INSTALLATION: F10-Continue, ESC-Cancel");
    EXPECT_FALSE(s.cursorHidden) << "the field editor waits";
    EXPECT_EQ(s.cursorRow, 17);
    EXPECT_EQ(s.cursorCol, 12);
    EXPECT_EQ(Names("DL"), std::set<std::string>{"TW-150.EXE"}) << "nothing saved yet";
}

} // namespace
