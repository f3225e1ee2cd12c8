// tw-150 --picture: the final screen of a real run as a PNG, checked cell by
// cell where the page has its colours, in colour and monochrome, and the
// picture taken at a moment of the run with --picture-when.
#include <set>
#include <string>

#include "support/drive.h"
#include "support/png.h"
#include "support/release.h"

namespace {

using namespace reltest;

constexpr uint32_t Black = 0x000000, Cyan = 0x00AAAA, Grey = 0xAAAAAA, Yellow = 0xFFFF55,
                   White = 0xFFFFFF;

class PictureRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/TW-150.EXE"), "");
    }
    Picture Read(const std::string& path) {
        Picture p;
        std::string error;
        EXPECT_TRUE(ReadPng(path, &p, &error)) << error;
        return p;
    }
    // The colours of the 9 x 16 dots of a cell.
    static std::set<uint32_t> Colours(const Picture& p, int row, int col) {
        std::set<uint32_t> c;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 9; ++x) c.insert(p.At(col * 9 + x, row * 16 + y));
        return c;
    }
};

// The agreement page waits in its field: the status line's highlighted word,
// the frame, the field in inverse with the cursor at its start.
TEST_F(PictureRun, TheAgreementPageInColourAndMonochrome) {
    struct Case {
        bool mono;
        uint32_t highlight, frame;
    } cases[] = {{false, Yellow, Cyan}, {true, White, Grey}};
    for (const Case& c : cases) {
        std::string png = dir + "/agree.png";
        std::vector<std::string> args = {"--keys", "x", "--picture", png};
        if (c.mono) args.push_back("--mono");
        TwRun run = Tw150(args);
        EXPECT_EQ(run.exitCode, 3) << run.err;
        ASSERT_TRUE(run.screen.valid);
        ASSERT_EQ(run.screen.Text(0, 0, 9), "AGREEMENT");
        Picture p = Read(png);
        ASSERT_EQ(p.width, 720);
        ASSERT_EQ(p.height, 400);
        EXPECT_EQ(Colours(p, 0, 0), (std::set<uint32_t>{Black, c.highlight})) << c.mono;
        EXPECT_EQ(Colours(p, 2, 40), (std::set<uint32_t>{Black, c.frame})) << c.mono;
        EXPECT_EQ(Colours(p, 10, 78), std::set<uint32_t>{Black}) << c.mono;
        EXPECT_EQ(Colours(p, 10, 79), (std::set<uint32_t>{Black, c.frame})) << c.mono;
        int row = run.screen.cursorRow, col = run.screen.cursorCol;
        ASSERT_FALSE(run.screen.cursorHidden);
        EXPECT_EQ(run.screen.Attr(row, col), 0x70);
        EXPECT_EQ(p.At(col * 9 + 4, row * 16 + 2), Grey) << "the field, inverse";
        EXPECT_EQ(p.At(col * 9 + 4, row * 16 + 14), Black) << "the cursor, in the field's black";
        EXPECT_EQ(Colours(p, row, col + 1), std::set<uint32_t>{Grey}) << "the field beyond it";
    }
}

TEST_F(PictureRun, PictureWhenTakesTheScreenAtTheMomentItShowsTheText) {
    std::string png = dir + "/progress.png";
    TwRun run = Tw150({"--picture", png, "--picture-when", "INSTALLATION PROGRESS"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(run.screen.valid);
    // At the end the gauge is full; in the picture it has not begun: the
    // ruler's first cell is highlighted, not inverse.
    const int rulerRow = 15, rulerCol = 12;
    EXPECT_EQ(run.screen.Attr(rulerRow, rulerCol), 0x70);
    Picture p = Read(png);
    EXPECT_EQ(Colours(p, rulerRow, rulerCol), (std::set<uint32_t>{Black, Yellow}));

    TwRun never = Tw150({"--keys", "", "--picture", png, "--picture-when", "Never shown"});
    EXPECT_EQ(never.exitCode, 2);
    EXPECT_NE(never.err.find("the screen never showed \"Never shown\""), std::string::npos)
        << never.err;
    TwRun alone = Tw150({"--picture-when", "Tarnwick"});
    EXPECT_EQ(alone.exitCode, 2);
    EXPECT_NE(alone.err.find("--picture-when goes with --picture"), std::string::npos);
}

// A page that waits for a key is taken as it waits, whole: the same
// picture as the final screen of a run that ends there, though the text
// (the status line) is up before the rest of the page is drawn.
TEST_F(PictureRun, PictureWhenTakesAPageThatWaitsOnceItIsComplete) {
    std::string whole = dir + "/whole.png", when = dir + "/when.png";
    TwRun ends = Tw150({"--keys", "x", "--picture", whole});
    ASSERT_EQ(ends.exitCode, 3) << ends.err;
    TwRun on = Tw150(
        {"--keys", "xAGREE{Enter}{Esc}{Esc}", "--picture", when, "--picture-when", "AGREEMENT"});
    ASSERT_EQ(on.exitCode, 0) << on.err;
    Picture a = Read(whole), b = Read(when);
    ASSERT_EQ(a.rgb.size(), b.rgb.size());
    int differ = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i) differ += a.rgb[i] != b.rgb[i];
    EXPECT_EQ(differ, 0);
}

// Found out before the run starts: no screen is dumped, nothing installed.
TEST_F(PictureRun, APictureThatCannotBeWrittenEndsWithTwo) {
    TwRun run = Tw150({"--keys", "", "--picture", dir + "/none/p.png"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(
        run.err.find("--picture: cannot write " + dir + "/none/p.png: No such file or directory"),
        std::string::npos)
        << run.err;
    EXPECT_FALSE(run.screen.valid);
}

} // namespace
