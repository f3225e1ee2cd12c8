// Keys typed ahead in whole runs: the pages that throw them away before they
// wait, the release-archive page that keeps them, and the start command
// queued behind keys that are still waiting at the end.
#include <string>

#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

class TypeAheadRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
    }
};

// In each script an Esc is typed ahead where it would cancel the run or
// change its course if the page did not act as it should; every run must
// still end as a fresh installation into C:\TW.
TEST_F(TypeAheadRun, PagesThatFlushDropKeysTypedAheadAndTheArchivePageKeepsThem) {
    struct Case {
        const char* page;
        const char* ahead; // keys waiting when the program starts
        const char* keys;
        bool changedArchive;
    };
    const Case cases[] = {
        {"title page", "{Esc}", " AGREE{Enter}{Esc}C:\\TW{F10}", false},
        {"agreement page", "", " {Ahead}{Esc}{/Ahead}AGREE{Enter}{Esc}C:\\TW{F10}", false},
        // Kept: the Esc skips the test, and C:\TW goes to the next page.
        {"release-archive page", "", " AGREE{Enter}{Ahead}{Esc}{/Ahead}C:\\TW{F10}", false},
        // Typed while the test runs.
        {"warning page", "", " AGREE{Enter}{F10}{Ahead}{Esc}{/Ahead}{F10}C:\\TW{F10}", true},
        {"install-directory page", "", " AGREE{Enter}{Esc}{Ahead}{Esc}{/Ahead}C:\\TW{F10}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        fs::remove_all(C() + "/TW");
        fs::remove(C() + "/DL/TW-150.ZIP");
        if (c.changedArchive) {
            ASSERT_EQ(twrel::MakeSignedArchive(C() + "/DL/TW-150.ZIP"), "");
            twrel::ChangeByte(C() + "/DL/TW-150.ZIP", 200);
        }
        TwRun run = Tw150({"--start", "C:\\DL", "--ahead", c.ahead, "--keys", c.keys});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(ReadFile(C() + "/TW/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
        EXPECT_EQ(ReadFile(C() + "/TW/TW.EXE"), twrel::ReleaseFiles()[0].second);
        EXPECT_EQ(run.screen.keys, "{T:00}{W:00}{Enter:00}");
    }
}

TEST_F(TypeAheadRun, TheStartCommandGetsOnlyWhatRoomTheRingHasLeft) {
    struct Case {
        const char* waiting; // typed ahead once the directory is confirmed
        const char* keys;    // the ring at the end
    };
    const Case cases[] = {
        {"abcdefghijkl", "abcdefghijkl{T:00}{W:00}{Enter:00}"},
        {"abcdefghijklm", "abcdefghijklm{T:00}{W:00}"},
        {"abcdefghijklmno", "abcdefghijklmno"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.waiting);
        fs::remove_all(C() + "/TW");
        TwRun run =
            Tw150({"--start", "C:\\DL", "--keys",
                   std::string(" AGREE{Enter}{Esc}C:\\TW{F10}{Ahead}") + c.waiting + "{/Ahead}"});
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(run.screen.keys, c.keys);
        EXPECT_TRUE(fs::exists(C() + "/TW/TWHELP.IDX"));
    }
}

} // namespace
