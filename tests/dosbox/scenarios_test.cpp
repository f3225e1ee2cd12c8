// The real TW-150.EXE, as the default build and mkrelease make it, run in
// DOSBox 0.74 and, with the same key script, on tw-150: both platforms must
// leave the same files with the same contents, the same screen (characters
// and attributes), cursor, keyboard ring and exit code.
//
// Left out of the comparison, because DOSBox 0.74 itself falls short there:
// file dates and times (it ignores INT 21h 5701h, so extracted files keep
// the time they were written) and file attributes (it ignores 4301h, and
// reports a host file without write permission as writable). No scenario
// here depends on either. Nor on the tail of the export: DOSBox's shell
// gives "TW EXPORT TARNWICK.AUT >NUL" the tail " EXPORT TARNWICK.AUT", the
// blank in front of the redirection dropped, where FreeDOS's shell and
// tw-150 pass " EXPORT TARNWICK.AUT " (shell_tail_test.cpp here and in
// tests/freedos); CALLREC records a tail without the blanks around it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "dosbox/dosbox_env.h"
#include "platform/host/console/keyscript.h"
#include "release/consts.h"
#include "release/record.h"
#include "support/files.h"
#include "support/run.h"
#include "support/scenario.h"

namespace fs = std::filesystem;
using twscen::BuildRelease;
using twscen::Pattern;
using twscen::Row;
using twscen::Text;

namespace {

// The releases are built once for all scenarios: a small one, and one big
// enough to fail the space check of a drive mounted with -freesize 1.
fs::path releases;

class DosboxScenario : public DosboxTest {
  protected:
    static void SetUpTestSuite() {
        if (!DosboxMissingTools().empty()) return;
        releases = twtest::MakeTempDir("tw-dosbox-releases");
        ASSERT_FALSE(releases.empty());
        // The old TW.EXE of an upgrade: the call recorder.
        std::string tw = ReadFile(Tool("CALLREC.EXE"));
        ASSERT_EQ(BuildRelease((releases / "small").string(), (releases / "TW-150.EXE").string(),
                               40000, tw),
                  "");
        ASSERT_EQ(
            BuildRelease((releases / "big").string(), (releases / "BIG.EXE").string(), 1000000, tw),
            "");
        ASSERT_EQ(twscen::SignArchive(releases.string()), "");
        ASSERT_EQ(twtest::Shell(twtest::Quote(TW_BUILD_DIR "/signzip") + " --check " +
                                twtest::Quote((releases / "TW-150.ZIP").string())),
                  0);
    }
    static void TearDownTestSuite() {
        if (!releases.empty()) fs::remove_all(releases);
    }

    void SetUp() override {
        DosboxTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        hc = top / "hc";
        hd = top / "hd";
        fs::create_directories(hc);
        fs::create_directories(hd / "BIN");
        // PKZIP on the PATH: CALLREC.COM on both platforms (tw-150 runs it
        // in DOSBox too); its record goes to D:\CALLS.TXT of each.
        WriteFile(hd / "BIN" / "PKZIP.COM", ReadFile(Tool("CALLREC.COM")));
    }

    // Puts a file into the C: drive of both platforms.
    void Both(const std::string& rel, const std::string& data) const {
        WriteFile(c / rel, data);
        WriteFile(hc / rel, data);
    }
    void Release(const std::string& image = "TW-150.EXE") const {
        Both("DL/TW-150.EXE", ReadFile(releases / image));
    }

    struct Outcome {
        DosboxResult dos;
        TwRun host;
        std::string hostCalls;
    };

    // Runs TW-150.EXE from C:\DL with the key script on both platforms;
    // extra is a drive of both ("E"), limited to freeMegabytes in DOSBox and
    // to the bytes DOSBox reports for that on tw-150.
    Outcome Run(const std::string& keys, const std::string& tail = "", char extra = 0,
                int freeMegabytes = 0, bool mono = false) {
        Outcome out;
        DosboxOptions o = Options("C:\\DL", "TW-150.EXE" + (tail.empty() ? "" : " " + tail));
        o.keys = keys;
        o.mono = mono;
        std::vector<std::string> args = {"--drive", "C=" + hc.string(),
                                         "--drive", "D=" + hd.string(),
                                         "--start", "C:\\DL",
                                         "--env",   "PATH=D:\\BIN;Z:\\",
                                         "--keys",  keys};
        if (extra) {
            fs::path dosDir = top / "e", hostDir = top / "he";
            fs::create_directories(dosDir);
            fs::create_directories(hostDir);
            o.drives.push_back({extra, dosDir.string(), freeMegabytes});
            args.insert(args.end(), {"--drive", std::string(1, extra) + "=" + hostDir.string()});
            if (freeMegabytes) {
                // DOSBox's own cluster size (127 sectors of 512 bytes). Its
                // figure stays as mounted when the installation directory
                // is made, where a disk (and tw-150) gives that directory a
                // cluster: tw-150 gets that one more.
                long cluster = 0, free = DosboxFree(extra, o, &cluster);
                std::string letter(1, extra);
                args.insert(args.end(), {"--free", letter + "=" + std::to_string(free + cluster),
                                         "--cluster", letter + "=" + std::to_string(cluster)});
            }
        }
        if (mono) args.push_back("--mono");
        if (!tail.empty()) args.insert(args.end(), {"--", tail});
        out.dos = RunInDosbox(o);
        out.host = RunTw150(args);
        out.hostCalls = ReadFile(hd / "CALLS.TXT");
        return out;
    }

    // The free bytes that DOSBox reports for a drive mounted as in o.
    long DosboxFree(char drive, DosboxOptions o, long* cluster) const {
        o.startDirectory = std::string(1, drive) + ":\\";
        o.command = "D:\\BIN\\DOSFREE.COM";
        o.keys.clear();
        DosboxResult r = RunInDosbox(o);
        EXPECT_EQ(r.freeSpace.size(), 8u) << r.error;
        auto word = [&](int i) {
            return r.freeSpace.size() < 8
                       ? 0L
                       : long(uint8_t(r.freeSpace[i])) | long(uint8_t(r.freeSpace[i + 1])) << 8;
        };
        *cluster = word(0) * word(4);
        return word(0) * word(2) * word(4);
    }

    // Everything below a host directory: relative path -> contents ("/" for
    // a directory).
    static std::map<std::string, std::string> Tree(const fs::path& dir) {
        std::map<std::string, std::string> t;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            t[fs::relative(e.path(), dir).string()] = e.is_directory() ? "/" : ReadFile(e.path());
        return t;
    }

    // Both platforms ended alike: exit code, screen, cursor, ring, files.
    void ExpectSameOutcome(const Outcome& out) {
        ASSERT_TRUE(out.dos.finished) << out.dos.error;
        ASSERT_TRUE(out.host.screen.valid) << out.host.err;
        EXPECT_EQ(out.dos.exitCode, out.host.exitCode);
        ASSERT_EQ(out.dos.cells.size(), 4000u);
        for (int row = 0; row < 25; ++row)
            for (bool attrs : {false, true})
                EXPECT_EQ(Row(out.dos.cells, row, attrs), Row(out.host.screen.cells, row, attrs))
                    << (attrs ? "attributes" : "characters") << " of row " << row
                    << " (DOSBox first, tw-150 second)";
        EXPECT_EQ(out.dos.cursorRow, out.host.screen.cursorRow);
        EXPECT_EQ(out.dos.cursorCol, out.host.screen.cursorCol);
        EXPECT_EQ(out.dos.cursorHidden, out.host.screen.cursorHidden);
        EXPECT_EQ(host::KeysNotation(out.dos.ring), out.host.screen.keys);
        EXPECT_EQ(out.dos.keysLeft, 0u);
        auto dosTree = Tree(c), hostTree = Tree(hc);
        for (const auto& [path, data] : dosTree) {
            auto it = hostTree.find(path);
            if (it == hostTree.end())
                ADD_FAILURE() << path << " is only in DOSBox";
            else
                EXPECT_TRUE(it->second == data) << path << " differs";
        }
        for (const auto& [path, data] : hostTree)
            if (!dosTree.count(path)) ADD_FAILURE() << path << " is only on tw-150";
    }

    fs::path hc, hd; // C: and D: of tw-150
};

TEST_F(DosboxScenario, TheDefaultBuildPutsTheDosProgramInFrontOfTheRelease) {
    std::string program = ReadFile(fs::path(TW_BUILD_DIR) / "TW-150-DOS.EXE");
    std::string image = ReadFile(releases / "TW-150.EXE");
    ASSERT_GT(program.size(), 512u);
    EXPECT_EQ(image.compare(0, program.size(), program), 0);
}

TEST_F(DosboxScenario, AParameterIsRefusedBeforeAnythingIsDrawn) {
    // One character, and others: the tail is read from its first character
    // on (DOS puts a blank in front of it), to its last.
    Release();
    for (const char* tail : {"X", "/X", "install now", "a b c d e f g h i j k l m n o p q r s t"}) {
        SCOPED_TRACE(tail);
        Outcome out = Run("", tail);
        ExpectSameOutcome(out);
        EXPECT_EQ(out.dos.exitCode, 200);
        EXPECT_EQ(Text(out.dos.cells, 0, 0, 28), "No parameters are applicable");
        EXPECT_EQ(out.dos.waits, 0);
    }
}

TEST_F(DosboxScenario, ADamagedRecordOrProgramPartIsRefusedBeforeAnythingIsDrawn) {
    const std::string image = ReadFile(releases / "TW-150.EXE");
    const size_t cancelled = image.find("installation cancelled");
    ASSERT_LT(cancelled, size_t(KeyBlockStart));
    struct Case {
        const char* what;
        std::string image;
    } cases[] = {
        // The signature zeroed, and a byte of TW01.150 flipped: the record is
        // still there in the rest of the fill.
        {"the signature zeroed, a payload byte flipped",
         [&] {
             std::string b = image;
             std::fill(b.begin() + RecordOffset, b.begin() + RecordOffset + 8, '\0');
             b[b.size() - 2000] ^= 0x01;
             return b;
         }()},
        // A byte of the DOS program's own text, and one behind the program.
        {"a byte of the program flipped",
         [&] {
             std::string b = image;
             b[cancelled] ^= 0x20;
             return b;
         }()},
        {"a byte of the executable part behind the program flipped",
         [&] {
             std::string b = image;
             b[KeyBlockStart - 1] ^= 0x01;
             return b;
         }()},
        // Zeros from the key bytes of the entries over the record: the mark
        // at 45,999 still tells a damaged image from one without a record.
        {"zeros from 31,896 to 32,104",
         [&] {
             std::string b = image;
             std::fill(b.begin() + 31896, b.begin() + 32105, '\0');
             return b;
         }()},
        {"zeros from 31,950 to 45,998",
         [&] {
             std::string b = image;
             std::fill(b.begin() + 31950, b.begin() + 45999, '\0');
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Both("DL/TW-150.EXE", c.image);
        Outcome out = Run("");
        ExpectSameOutcome(out);
        EXPECT_EQ(out.dos.exitCode, 200);
        EXPECT_EQ(Text(out.dos.cells, 0, 0, 21), "Release file invalid ");
        EXPECT_EQ(out.dos.waits, 0);
    }
}

// Without a record (the whole fill zero) an image is taken as its header
// describes it: a name in the header that is not the release name, and an
// entry laid over another, install alike on both.
TEST_F(DosboxScenario, AnImageWithoutARecordInstallsAsItsHeaderDescribesIt) {
    std::string image = ReadFile(releases / "TW-150.EXE");
    std::fill(image.begin() + RecordOffset, image.begin() + HeaderOffset, '\0');
    // Header byte r is stored XOR the file byte HeaderKeyDistance before it.
    auto plain = [&](size_t r) {
        return static_cast<char>(image[HeaderOffset + r] ^
                                 image[HeaderOffset + r - HeaderKeyDistance]);
    };
    auto set = [&](size_t r, char v) {
        image[HeaderOffset + r] =
            static_cast<char>(v ^ image[HeaderOffset + r - HeaderKeyDistance]);
    };
    set(HeaderNamesField + 13 * 6 + 8, '1'); // TW05.150 named TW05.151
    // Entry 3 at entry 2's offset (the sizes stand): TW01.150 gets the bytes
    // of TWUTIL.EXE and what lies behind them.
    for (size_t n = 0; n < 4; ++n)
        set(HeaderOffsetsField + 8 + n, plain(HeaderOffsetsField + 4 + n));
    Both("DL/TW-150.EXE", image);
    Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    EXPECT_TRUE(fs::exists(c / "TW" / "TW05.150"));
}

TEST_F(DosboxScenario, AChangedPayloadIsRefusedWhileTheTitlePageIsUp) {
    // A byte of TW01.150 (the big entry, read in several pieces), and the
    // last byte of the file, each against the verification record: the
    // title page is drawn first, and the check ends it on a cleared screen.
    const std::string image = ReadFile(releases / "TW-150.EXE");
    for (size_t from_end : {size_t(2000), size_t(1)}) {
        SCOPED_TRACE(from_end);
        std::string changed = image;
        changed[changed.size() - from_end] ^= 0x01;
        Both("DL/TW-150.EXE", changed);
        Outcome out = Run("");
        ExpectSameOutcome(out);
        EXPECT_EQ(out.dos.exitCode, 200);
        EXPECT_EQ(Text(out.dos.cells, 0, 0, 21), "Release file invalid ");
        EXPECT_EQ(Text(out.dos.cells, 1, 0, 80), std::string(80, ' '));
        EXPECT_FALSE(out.dos.cursorHidden);
        EXPECT_EQ(out.dos.waits, 0);
        EXPECT_EQ(Tree(c).size(), 2u) << "DL and DL\\TW-150.EXE alone";
    }
}

TEST_F(DosboxScenario, EscOnTheAgreementPageCancels) {
    Release();
    Outcome out = Run("x{Esc}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    EXPECT_EQ(Text(out.dos.cells, 0, 0, 32), "Tarnwick installation cancelled.");
}

TEST_F(DosboxScenario, OnAMonochromeAdapterThePagesUseTheMonochromeBuffer) {
    Release();
    // The agreement page, a wrong word and Esc: cancelled over the pages
    // drawn at B000h with the monochrome attributes and cursor shapes.
    Outcome out = Run("xAGRE{Enter}{Esc}", "", 0, 0, true);
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    ASSERT_GE(out.dos.waitScreens.size(), 2u);
    const std::string& agreement = out.dos.waitScreens.back();
    EXPECT_EQ(Text(agreement, 21, 62, 5), "AGRE ");
    EXPECT_EQ(agreement[2 * 160 + 1], 7); // AttrFrame on monochrome
}

TEST_F(DosboxScenario, AFreshInstallationIsStartedByTheCommandInterpreter) {
    Release();
    Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    EXPECT_EQ(host::KeysNotation(out.dos.ring), "{T:00}{W:00}{Enter:00}");
    EXPECT_EQ(ReadFile(c / "TW" / "TW01.150"), Pattern(40000, 3));
    EXPECT_EQ(ReadFile(c / "TW" / "TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    // The queued T, W, Enter reached DOSBox's own interpreter, which ran the
    // release's TW.EXE (CALLREC.COM) from the installation directory.
    EXPECT_EQ(out.dos.calls, "TW.EXE||C:\\TW\r\n");
}

// BIG.EXE's TW01.150 of 1,000,000 bytes: twenty pieces of three chunks and
// a short one of two on DOS, chunk after chunk on tw-150; the same files.
TEST_F(DosboxScenario, AReleaseFileOfManyPiecesIsWrittenWhole) {
    Release("BIG.EXE");
    Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    EXPECT_TRUE(ReadFile(c / "TW" / "TW01.150") == Pattern(1000000, 3));
}

TEST_F(DosboxScenario, AnUpgradeRunsTheExportAndTheArchiverThroughComspec) {
    Release();
    Both("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    Both("TW/TWMAILER.EXE", "old mailer");
    Both("TW/TW01.140", "old numbered file");
    Both("TW/CONFIG.DSI", "old configuration");
    Both("TW/NODELIST.AUT", "old node list");
    // The old TW: the same DOS program on both platforms.
    Both("TW/TW.EXE", ReadFile(Tool("CALLREC.EXE")));
    Outcome out = Run("xAGREE{Enter}{Esc}{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    const std::string calls = "TW.EXE|EXPORT TARNWICK.AUT|C:\\TW\r\n"
                              "PKZIP.COM|OLD-CFG.ZIP *.AUT *.DSI|C:\\TW\r\n";
    EXPECT_EQ(out.dos.calls, calls);
    EXPECT_EQ(out.hostCalls, calls);
    EXPECT_FALSE(fs::exists(c / "TW" / "TWMAILER.EXE"));
    EXPECT_FALSE(fs::exists(c / "TW" / "TW01.140"));
    EXPECT_EQ(ReadFile(c / "TW" / "TWNL.AUT"), "old node list");
    EXPECT_EQ(Text(out.dos.cells, 21, 0, 56),
              "Upgrade to 1.50 is complete.  Type \"TW\" to run Tarnwick.");
    EXPECT_TRUE(out.dos.ring.empty());
}

// The old TW.EXE changes the release image while it exports (POKE.EXE): the
// image is checked again before anything of the old version changes, and
// the upgrade stops as a damaged release with the old version in place.
TEST_F(DosboxScenario, AnImageChangedByTheOldProgramIsRefusedBeforeTheCleanUp) {
    Release();
    Both("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    Both("TW/TWMAILER.EXE", "old mailer");
    Both("TW/TW01.140", "old numbered file");
    const std::string poke = ReadFile(fs::path(TW_DOS_PROGRAMS) / "POKE.EXE");
    ASSERT_FALSE(poke.empty());
    Both("TW/TW.EXE", poke);
    Outcome out = Run("xAGREE{Enter}{Esc}{F10}");
    ASSERT_TRUE(out.dos.finished) << out.dos.error;
    EXPECT_EQ(out.dos.exitCode, 200);
    EXPECT_EQ(ReadFile(c / "TW" / "TARNWICK.AUT"), "exported by POKE\r\n") << "the export ran";
    EXPECT_EQ(ReadFile(c / "TW" / "TW.EXE"), poke);
    EXPECT_EQ(ReadFile(c / "TW" / "TWMAILER.EXE"), "old mailer");
    EXPECT_EQ(ReadFile(c / "TW" / "TW01.140"), "old numbered file");
    EXPECT_FALSE(fs::exists(c / "TW" / "TWUTIL.EXE"));
    bool said = false;
    for (int row = 0; row < 25; ++row)
        said |= Text(out.dos.cells, row, 0, 20) == "Release file invalid";
    EXPECT_TRUE(said) << "no \"Release file invalid\" on the screen";
}

// While the export runs the installer keeps only its near segment: the far
// buffer's memory is the child's. MEMSEEN.EXE, the old TW.EXE, writes the
// largest free block it sees; run straight from the prompt it sees what the
// installer and the interpreter take away from it. Kept with the far buffer
// that was over 90,000 bytes; without it, about 46 KB less.
TEST_F(DosboxScenario, TheExportGetsTheFarBuffersMemory) {
    const std::string memseen = ReadFile(fs::path(TW_DOS_PROGRAMS) / "MEMSEEN.EXE");
    ASSERT_FALSE(memseen.empty());
    WriteFile(c / "TW" / "TW.EXE", memseen);
    DosboxResult alone = RunInDosbox(Options("C:\\TW", "TW.EXE"));
    ASSERT_TRUE(alone.finished) << alone.error;
    const long freeAlone = std::atol(ReadFile(c / "TW" / "TARNWICK.AUT").c_str()) * 16;
    ASSERT_GT(freeAlone, 300000);
    fs::remove(c / "TW" / "TARNWICK.AUT");

    Release();
    Both("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    Both("TW/TW.EXE", memseen);
    Outcome out = Run("xAGREE{Enter}{Esc}{F10}");
    ASSERT_TRUE(out.dos.finished) << out.dos.error;
    EXPECT_EQ(out.dos.exitCode, 0);
    const long freeInExport = std::atol(ReadFile(c / "TW" / "TARNWICK.AUT").c_str()) * 16;
    ASSERT_GT(freeInExport, 0);
    EXPECT_LT(freeAlone - freeInExport, 60000)
        << "free alone " << freeAlone << ", during the export " << freeInExport;
}

// The old TW.EXE stays resident where the installer's far buffer was
// (KEEP.EXE, INT 21h 31h), so that the installer cannot take its memory
// back: it stops before anything of the old version changes.
TEST_F(DosboxScenario, AProgramLeftResidentByTheExportStopsTheUpgrade) {
    Release();
    Both("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    Both("TW/TWMAILER.EXE", "old mailer");
    Both("TW/TW01.140", "old numbered file");
    Both("TW/CONFIG.DSI", "old configuration");
    const std::string keep = ReadFile(fs::path(TW_DOS_PROGRAMS) / "KEEP.EXE");
    ASSERT_FALSE(keep.empty());
    Both("TW/TW.EXE", keep);
    Outcome out = Run("xAGREE{Enter}{Esc}{F10}");
    ASSERT_TRUE(out.dos.finished) << out.dos.error;
    EXPECT_EQ(out.dos.exitCode, 200);
    EXPECT_EQ(ReadFile(c / "TW" / "TARNWICK.AUT"), "exported by KEEP\r\n") << "the export ran";
    EXPECT_EQ(out.dos.calls, "") << "the archiver ran after the export stayed resident";
    EXPECT_EQ(ReadFile(c / "TW" / "TW.EXE"), keep);
    EXPECT_EQ(ReadFile(c / "TW" / "TWMAILER.EXE"), "old mailer");
    EXPECT_EQ(ReadFile(c / "TW" / "TW01.140"), "old numbered file");
    EXPECT_EQ(ReadFile(c / "TW" / "CONFIG.DSI"), "old configuration");
    EXPECT_FALSE(fs::exists(c / "TW" / "TWUTIL.EXE"));
    const std::string said = "Unable to continue: the configuration export left a program resident";
    bool shown = false;
    for (int row = 0; row < 25; ++row) shown |= Text(out.dos.cells, row, 0, said.size()) == said;
    EXPECT_TRUE(shown) << "no \"" << said << "\" on the screen";
}

TEST_F(DosboxScenario, ARememberedDirectoryWithANulInstallsNowhere) {
    Release();
    // DOS would read the directory only up to the NUL: C:\TW, a user's file.
    Both("DL/TARNWICK.INS", std::string("C:\\DL\r\nC:\\TW\0X\r\n", 16));
    Both("TW", "a file of the user's");
    Outcome out = Run("xAGREE{Enter}{Esc}{F10}{Esc}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    ASSERT_FALSE(out.dos.waitScreens.empty());
    EXPECT_EQ(Text(out.dos.waitScreens.back(), 21, 5, 31),
              std::string("ERROR: \"C:\\TW\0X\" cannot be created", 31));
    EXPECT_EQ(ReadFile(c / "TW"), "a file of the user's");
    EXPECT_TRUE(fs::exists(c / "DL" / "TW-150.EXE"));
    EXPECT_FALSE(fs::exists(c / "DL" / "TW.EXE"));
}

TEST_F(DosboxScenario, TheIntegrityTestPassesOnTheSignedArchive) {
    Release();
    Both("DL/TW-150.ZIP", ReadFile(releases / "TW-150.ZIP"));
    // A failed test would stop at the warning page, which ignores the
    // letters and takes F10 as "install anyway": the script would then run
    // out on the install-directory page.
    Outcome out = Run("xAGREE{Enter}{F10}C:\\TW{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    for (const std::string& screen : out.dos.waitScreens)
        EXPECT_NE(Text(screen, 5, 5, 8), "WARNING!");
    EXPECT_EQ(host::KeysNotation(out.dos.ring), "{T:00}{W:00}{Enter:00}");
}

TEST_F(DosboxScenario, TheIntegrityTestFailsOnAChangedArchive) {
    Release();
    std::string zip = ReadFile(releases / "TW-150.ZIP");
    zip[1000] = static_cast<char>(zip[1000] ^ 0x40);
    Both("DL/TW-150.ZIP", zip);
    Outcome out = Run("xAGREE{Enter}{F10}{Esc}");
    ExpectSameOutcome(out);
    ASSERT_FALSE(out.dos.waitScreens.empty());
    EXPECT_EQ(Text(out.dos.waitScreens.back(), 5, 5, 8), "WARNING!");
    EXPECT_EQ(out.dos.exitCode, 0);
    EXPECT_EQ(Text(out.dos.cells, 0, 0, 32), "Tarnwick installation cancelled.");
}

TEST_F(DosboxScenario, TheSpaceCheckFailsOnADriveMountedWithFreesize) {
    Release("BIG.EXE");
    Outcome out = Run("xAGREE{Enter}{Esc}E:\\TW{F10}", "", 'E', 1);
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 200);
    EXPECT_EQ(Text(out.dos.cells, 0, 0, 39), "Insufficient disk space, an additional ");
    EXPECT_FALSE(out.dos.cursorHidden);
    EXPECT_TRUE(fs::is_directory(top / "e" / "TW"));
}

// A release whose bytes fit the free space that DOSBox reports but whose
// files, each in clusters of 65,024 bytes, do not: the check in clusters
// stops it over the progress page before anything is written, on DOS and on
// tw-150 with the same clusters.
TEST_F(DosboxScenario, TheRoomInClustersFailsWhereTheBytesWouldPass) {
    Release();
    Outcome out = Run("xAGREE{Enter}{Esc}E:\\TW{F10}", "", 'E', 1);
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 200);
    EXPECT_EQ(Text(out.dos.cells, 0, 0, 39), "Insufficient disk space, an additional ");
    EXPECT_EQ(Text(out.dos.cells, 2, 1, 21), "SOFTWARE INSTALLATION") << "over the progress page";
    EXPECT_TRUE(out.dos.cursorHidden);
    EXPECT_TRUE(fs::is_directory(top / "e" / "TW"));
    EXPECT_TRUE(fs::is_empty(top / "e" / "TW")) << "nothing written";
    EXPECT_TRUE(fs::is_empty(top / "he" / "TW"));
}

} // namespace
