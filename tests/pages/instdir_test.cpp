// The install-directory page.
#include <chrono>

#include "page_test.h"
#include "pages/instdir.h"

using namespace pagetest;

namespace {

// Runs InstallDirectoryScreen on scripted keys and judges it by the screen, the current DOS
// directory, TARNWICK.INS and the files it leaves on the host. A test fills InstallDirectory and
// the script, calls RunPage and reads its code: -1 when the page returned with its answer in
// result, -2 when it waits for a key the script no longer has, 200 when it ended for lack of disk
// space. The table-driven tests rebuild the fixture for each case, and make host directories
// before StartIn selects one of them.
const char Status[] = "\1INSTALLATION: F10\1-Continue, \1ESC\1-Cancel";

class InstDirTest : public PageTest {
  protected:
    void StartIn(const std::string& dosDir) {
        std::string error;
        ASSERT_TRUE(host::SetStart(dosDir, &error)) << error;
    }
    // Assigned only when the page returns, so it means something only after RunPage gives -1. In
    // the loops it otherwise still holds the previous case's character.
    char result = 0;
    int RunPage() {
        return Run([this] { result = InstallDirectoryScreen(); });
    }
    // Compares characters only. A row the page has blanked and one it never touched look alike
    // here, so the tests read the attribute as well: Highlight after blanking, Frame when
    // untouched.
    bool ErrorRowBlank(const Screen& s) { return s.Chars(21, 5, 72) == std::string(72, ' '); }
};

TEST_F(InstDirTest, PageLayout) {
    InstallDirectory = P("C:\\TW");
    host::RingPush('x'); // typed ahead: thrown away
    ASSERT_EQ(RunPage(), -2);
    ASSERT_EQ(script.waits.size(), 1u);
    const KeyScript::Wait& w = script.waits[0];
    Screen m = FramedPage("SOFTWARE INSTALLATION", Status);
    m.Text(6, 5, "Tarnwick will be installed in the specified directory.", Frame);
    Box(m, 15, 10, 3, 58, "DIRECTORY TO INSTALL TARNWICK");
    m.Text(17, 12, Fit("C:\\TW", 56), Inverse);
    ExpectScreen(w.screen, m);
    EXPECT_FALSE(w.cursor.hidden);
    EXPECT_EQ(w.cursor.row, 17);
    EXPECT_EQ(w.cursor.col, 12);
}

TEST_F(InstDirTest, F10ConfirmsTheDirectory) {
    enum { Stays = -2 };
    struct Case {
        const char* name;
        std::string start, dir;
        std::function<void()> setup;
        int outcome; // '0', '1' or Stays (with the error row)
        std::string cwd, normalised;
        std::string insAt;            // host directory of TARNWICK.INS ("" = C:\)
        uint8_t errorRowAttr = Frame; // Highlight: blanked after making the directory
    } cases[] = {
        {"new directory", "C:\\", "C:\\TW", [] {}, '0', "C:\\TW", "C:\\TW", "", Highlight},
        {"lower case, trailing blanks", "C:\\", "c:\\tw    ", [] {}, '0', "C:\\TW", "C:\\TW", "",
         Highlight},
        {"trailing underscores", "C:\\", "C:\\TW__", [] {}, '0', "C:\\TW", "C:\\TW", "", Highlight},
        {"existing directory", "C:\\", "C:\\TW", [this] { MakeHostDir("TW"); }, '0', "C:\\TW",
         "C:\\TW", ""},
        {"missing parent", "C:\\", "C:\\NO\\TW", [] {}, Stays, "C:\\", "C:\\NO\\TW", ""},
        {"no such drive", "C:\\", "Q:\\TW", [] {}, Stays, "C:\\", "Q:\\TW", ""},
        {"root: only the drive is selected", "C:\\DL", "C:\\", [this] { MakeHostDir("DL"); }, '0',
         "C:\\DL", "C:", "DL"},
        {"empty: the current directory", "C:\\DL", "", [this] { MakeHostDir("DL"); }, '0', "C:\\DL",
         "", "DL"},
        {"TW.EXE", "C:\\", "C:\\TW", [this] { WriteHostFile("TW/TW.EXE", "old"); }, '1', "C:\\TW",
         "C:\\TW", ""},
        {"read-only TW.EXE", "C:\\", "C:\\TW",
         [this] {
             // Expects '1', as a plain DOS directory search finds read-only files. It passes over
             // hidden files, system files and directories, so the cases below expect '0'. The file
             // has to exist before its attribute can be set.
             WriteHostFile("TW/TW.EXE", "old");
             SetDosAttr("C:\\TW\\TW.EXE", DosAttrReadOnly);
         },
         '1', "C:\\TW", "C:\\TW", ""},
        {"hidden TW.EXE", "C:\\", "C:\\TW",
         [this] {
             WriteHostFile("TW/TW.EXE", "old");
             SetDosAttr("C:\\TW\\TW.EXE", DosAttrHidden);
         },
         '0', "C:\\TW", "C:\\TW", ""},
        {"system TW.EXE", "C:\\", "C:\\TW",
         [this] {
             WriteHostFile("TW/TW.EXE", "old");
             SetDosAttr("C:\\TW\\TW.EXE", DosAttrSystem);
         },
         '0', "C:\\TW", "C:\\TW", ""},
        {"directory TW.EXE", "C:\\", "C:\\TW", [this] { MakeHostDir("TW/TW.EXE"); }, '0', "C:\\TW",
         "C:\\TW", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already called SetUp once for the whole test, so each pass ends that
        // machine first and starts a new one. The last SetUp is paired with the framework's own
        // TearDown.
        TearDown();
        SetUp();
        c.setup();
        StartIn(c.start);
        InstallDirectory = P(c.dir);
        script.Add({F10});
        int code = RunPage();
        EXPECT_EQ(host::CurrentDosDirectory(), c.cwd);
        EXPECT_EQ(S(InstallDirectory), c.normalised);
        std::string ins = (c.insAt.empty() ? "" : c.insAt + "/") + "TARNWICK.INS";
        // The file goes to the directory that was current before F10, also when the new one cannot
        // be made. Its second line is the normalised text as it stands, so the empty case gives
        // C:\DL followed by an empty line.
        EXPECT_EQ(ReadHostFile(ins), "C:\\DL\r\n" + c.normalised + "\r\n");
        Screen s = Screen::Actual();
        if (c.outcome == Stays) {
            ASSERT_EQ(code, -2);
            EXPECT_EQ(s.Chars(21, 5, 72),
                      Fit("ERROR: \"" + c.normalised + "\" cannot be created", 72));
            for (int col = 5; col < 77; ++col) EXPECT_EQ(s.Attr(21, col), Highlight) << col;
            continue;
        }
        ASSERT_EQ(code, -1);
        EXPECT_EQ(result, c.outcome);
        // The page stays up, its error row untouched, the cursor hidden.
        EXPECT_EQ(s.Chars(15, 11, 29), "DIRECTORY TO INSTALL TARNWICK");
        EXPECT_EQ(s.Chars(17, 12, 56), Fit(c.normalised, 56));
        EXPECT_TRUE(ErrorRowBlank(s));
        for (int col = 5; col < 77; ++col) EXPECT_EQ(s.Attr(21, col), c.errorRowAttr) << col;
        EXPECT_TRUE(CursorNow().hidden);
        EXPECT_FALSE(HostFileExists("TE$T.$$$"));
        EXPECT_FALSE(std::filesystem::exists(host::CurrentHostDirectory() + "/TE$T.$$$"));
    }
}

// A directory text that DOS would read as another path, or that DOS cannot
// make the current directory: the error row, the page stays, and no file
// of the user's is touched by the test file.
TEST_F(InstDirTest, F10NeverInstallsAnywhereButTheConfirmedDirectory) {
    // A start directory of 53 characters after C:\, so that two more levels
    // run past the 63 that DOS keeps for a current directory.
    std::string deep = "C:", deepHost;
    // Builds C:\AAAAAAAA down to \FFFFFFFF: six times 9 characters less the first backslash is 53.
    // Adding \SUB12345 gives 62, which still fits in 63; adding \SUB67890 as well gives 71, which
    // does not.
    for (char c = 'A'; c <= 'F'; ++c) {
        deep += '\\';
        deep.append(8, c);
        if (!deepHost.empty()) deepHost += '/';
        deepHost.append(8, c);
    }
    struct Case {
        const char* name;
        // Texts with a NUL are built with an explicit length, because a plain literal would end at
        // the NUL: C:\TW, NUL and X are 7 characters and would shrink to 5.
        std::string start, dir;
        std::function<void()> setup;
        bool stays;
        std::string cwd = ""; // where it goes when not start\dir
    } cases[] = {
        {"NUL after the name of a user's file", "C:\\DL", std::string("C:\\TW\0X", 7), [] {}, true},
        {"NUL at the end", "C:\\DL", std::string("C:\\TW\0", 6), [] {}, true},
        {"a tab", "C:\\DL", "C:\\TW\tX", [] {}, true},
        {"NUL in a relative directory", "C:\\DL", std::string("NEW\0X", 5), [] {}, true},
        {"relative, past 63 characters", deep, "SUB12345\\SUB67890",
         [&] { MakeHostDir(deepHost + "/SUB12345/SUB67890"); }, true},
        {"relative, within 63 characters", deep, "SUB12345",
         [&] { MakeHostDir(deepHost + "/SUB12345"); }, false},
        {"a file of the user's under the test file's name", "C:\\", "C:\\DL", [] {}, false,
         "C:\\DL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeHostDir("DL");
        // C:\TW and C:\DL\NEW are plain files named like the part of a directory text in front of
        // its NUL. Code that stopped at the NUL would reach them, so their contents are compared
        // after each case.
        WriteHostFile("TW", "a file of the user's");
        WriteHostFile("DL/NEW", "another file of the user's");
        WriteHostFile("DL/TE$T.$$$", "the user's own test file");
        // A fixed time, 350,400 hours from the file clock's epoch. It would change if the page
        // rewrote the user's file with the same bytes, which a comparison of contents cannot show.
        const auto userTime = std::filesystem::file_time_type() + std::chrono::hours(24 * 365 * 40);
        std::filesystem::last_write_time(root + "/DL/TE$T.$$$", userTime);
        c.setup();
        StartIn(c.start);
        const std::string start = host::CurrentDosDirectory();
        InstallDirectory = P(c.dir);
        script.Add({F10});
        int code = RunPage();
        Screen s = Screen::Actual();
        if (c.stays) {
            EXPECT_EQ(code, -2) << "the page waits again";
            EXPECT_EQ(s.Chars(21, 5, 72), Fit("ERROR: \"" + c.dir + "\" cannot be created", 72));
            EXPECT_EQ(s.Attr(21, 5), Highlight);
            EXPECT_EQ(host::CurrentDosDirectory(), start);
        } else {
            EXPECT_EQ(code, -1);
            // Joins a relative directory to the start: the deep path plus SUB12345. C:\DL is
            // absolute and cannot be joined, so that case supplies its own cwd.
            EXPECT_EQ(host::CurrentDosDirectory(), c.cwd.empty() ? start + "\\" + c.dir : c.cwd);
        }
        EXPECT_EQ(ReadHostFile("TW"), "a file of the user's");
        EXPECT_EQ(ReadHostFile("DL/NEW"), "another file of the user's");
        EXPECT_EQ(ReadHostFile("DL/TE$T.$$$"), "the user's own test file");
        EXPECT_EQ(std::filesystem::last_write_time(root + "/DL/TE$T.$$$"), userTime);
        // Walks the whole host tree, so a leftover test file is found in whichever directory it
        // was made. The single match is DL/TE$T.$$$, written above.
        int testFiles = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(root))
            testFiles += e.path().filename() == "TE$T.$$$";
        EXPECT_EQ(testFiles, 1) << "the user's own only";
    }
}

TEST_F(InstDirTest, OtherEndingKeysOnlyNormaliseAndEscSavesNothing) {
    InstallDirectory = P("C:\\" + std::string(70, 'a'));
    script.Add({Enter});
    script.onWait = [&](size_t i) {
        if (i == 1) {
            EXPECT_EQ(S(InstallDirectory), "C:\\" + std::string(53, 'A'));
        }
    };
    // Clear the field, then type a new directory.
    script.Add({Home});
    for (int n = 0; n < 56; ++n) script.Add({Del});
    script.Type("c:\\tw__");
    script.Add({Enter, F1, Up, PgDn, 14 /* Ctrl+N */, 25 /* Ctrl+Y */, Esc});
    ExpectCancelled(RunPage());
    const size_t waits = script.waits.size();
    ASSERT_GE(waits, 7u);
    EXPECT_EQ(script.waits[0].screen.Chars(17, 12, 56), "C:\\" + std::string(53, 'a'));
    // The last six waits are those answered by F1, Up, PgDn, Ctrl+N, Ctrl+Y and Esc, after Enter
    // has normalised the typed text. The assertion above keeps the unsigned subtraction from
    // wrapping.
    for (size_t i = waits - 6; i < waits; ++i) {
        SCOPED_TRACE(i);
        const Screen& s = script.waits[i].screen;
        EXPECT_EQ(s.Chars(17, 12, 56), Fit("C:\\TW", 56));
        EXPECT_TRUE(ErrorRowBlank(s));
        EXPECT_EQ(s.Attr(21, 5), Frame);
    }
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\");
    EXPECT_FALSE(HostFileExists("TARNWICK.INS"));
    EXPECT_FALSE(HostFileExists("TW"));
}

TEST_F(InstDirTest, AfterAnErrorTheNextF10) {
    struct Case {
        const char* name;
        const char* madeMeanwhile; // on the host, while the error shows
        bool rowBlanked;
    } cases[] = {
        {"makes the directory and blanks the error row", "NO", true},
        {"on a writable directory leaves the old error", "NO/TW", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        InstallDirectory = P("C:\\NO\\TW");
        script.Add({F10, F10});
        script.onWait = [&](size_t i) {
            // Wait 1 follows the first F10, with the error on screen. Making NO leaves TW for the
            // second F10 to make, which blanks the row; making NO/TW leaves nothing to make and
            // the old text stays.
            if (i == 1) MakeHostDir(c.madeMeanwhile);
        };
        ASSERT_EQ(RunPage(), -1);
        EXPECT_EQ(result, '0');
        EXPECT_EQ(host::CurrentDosDirectory(), "C:\\NO\\TW");
        Screen s = Screen::Actual();
        if (c.rowBlanked) {
            EXPECT_TRUE(ErrorRowBlank(s));
            EXPECT_EQ(s.Attr(21, 5), Highlight);
        } else {
            EXPECT_EQ(s.Chars(21, 5, 8), "ERROR: \"");
        }
        // Saved on both F10s into the start directory, before the change.
        EXPECT_EQ(ReadHostFile("TARNWICK.INS"), "C:\\DL\r\nC:\\NO\\TW\r\n");
        EXPECT_FALSE(HostFileExists("NO/TW/TARNWICK.INS"));
    }
}

TEST_F(InstDirTest, SpaceIsCheckedOnTheInstallationDrive) {
    struct Case {
        const char* dir;
        int oldProgramSize;        // of a TW.EXE there, 0 = none
        int outcome;               // result character or exit code
        const char* cwd = nullptr; // when not dir
    } cases[] = {
        {"D:\\TW", 0, 200},
        {"D:\\TW", 70000, '1'},
        {"C:\\TW", 0, '0'},
        // Cannot be made: the error row, yet the drive is selected and checked.
        {"D:\\NO\\TW", 0, 200, "D:\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dir) + " " + std::to_string(c.oldProgramSize));
        TearDown();
        SetUp();
        // The installer's own file holds 100,000 bytes: 165,536 are needed.
        WriteHostFile("DL/TW-150.EXE", std::string(100000, 'x'));
        host::SetProgramPath("C:\\DL\\TW-150.EXE");
        MakeHostDir("DDRIVE/TW");
        std::string error;
        ASSERT_TRUE(host::MapDrive('D', HostFile("DDRIVE"), &error)) << error;
        // 100,000 free bytes are short of 165,536, which gives the exit with 200. An old TW.EXE of
        // 70,000 bytes counts as space to be regained: 170,000 are then enough and the answer is
        // '1'. C: gets no such limit.
        host::SetFreeLimit('D', 100000);
        if (c.oldProgramSize) WriteHostFile("DDRIVE/TW/TW.EXE", std::string(c.oldProgramSize, 'o'));
        InstallDirectory = P(c.dir);
        script.Add({F10});
        int code = RunPage();
        EXPECT_EQ(ReleaseImageSize, 100000);
        if (c.outcome == 200) {
            EXPECT_EQ(code, 200);
            Screen s = Screen::Actual();
            std::string line = s.Chars(0);
            EXPECT_EQ(line.substr(0, 39), "Insufficient disk space, an additional ");
            EXPECT_NE(line.find("k is required."), std::string::npos) << line;
            for (int r = 1; r < 25; ++r) EXPECT_EQ(s.Chars(r), std::string(80, ' ')) << r;
            EXPECT_FALSE(CursorNow().hidden);
        } else {
            EXPECT_EQ(code, -1);
            EXPECT_EQ(result, c.outcome);
        }
        EXPECT_EQ(host::CurrentDosDirectory(), c.cwd ? c.cwd : c.dir);
        EXPECT_EQ(ReplacedBytes, c.oldProgramSize);
        // Expected after the exit with 200 too: the directory has been saved by the time the
        // program ends.
        EXPECT_EQ(ReadHostFile("TARNWICK.INS"), "C:\\DL\r\n" + std::string(c.dir) + "\r\n");
    }
}

TEST_F(InstDirTest, EscCancelsWithoutSaving) {
    InstallDirectory = P("C:\\TW");
    script.Type("x");
    script.Add({Esc});
    ExpectCancelled(RunPage());
    EXPECT_FALSE(HostFileExists("TARNWICK.INS"));
    EXPECT_FALSE(HostFileExists("TW"));
    EXPECT_EQ(host::CurrentDosDirectory(), "C:\\");
}

} // namespace
