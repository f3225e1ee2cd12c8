// The real TW-150.EXE, as the default build and mkrelease make it, run on
// the FreeDOS kernel in QEMU and, with the same key script, on tw-150. Both
// must leave the same files with the same contents, dates, times and
// attributes, the same screen (characters and attributes), cursor, keyboard
// ring and exit code. Unlike DOSBox, the kernel keeps the dates and
// attributes that the installer sets, keeps current directories to 63
// characters and stops writes on a full disk, so those are compared too.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>

#include "freedos/fatdisk.h"
#include "freedos/freedos.h"
#include "platform/host/console/keyscript.h"
#include "release/consts.h"
#include "support/files.h"
#include "support/release.h"
#include "support/run.h"
#include "support/scenario.h"

namespace fs = std::filesystem;
using fdtest::FatEntry;
using fdtest::FatVolume;
using twscen::BuildRelease;
using twscen::Pattern;
using twscen::Row;
using twscen::Text;

namespace {

// The releases are built once for all scenarios of a process.
fs::path releases;

// When the files laid out before a run were last written: 1991-05-01
// 12:00:00, in UTC as both machines read it.
constexpr time_t SeedTime = 673099200;
// The date and time that the installer gives every release file.
constexpr uint16_t StampDate = 0x194F, StampTime = 0xB800;

bool Shell(const std::string& command) {
    return twtest::Shell(command) == 0;
}

bool HostHasDosbox() {
    return twtest::Shell("command -v dosbox >/dev/null") == 0;
}

std::string Tool(const std::string& name) {
    return (fs::path(TW_DOS_PROGRAMS) / name).string();
}

// A directory entry of either machine, as it is compared.
struct Seen {
    bool isDir = false;
    uint8_t attr = 0; // read-only, hidden, system, archive
    uint16_t date = 0, time = 0;
    bool recent = false; // written during the run: its time is the clock's
    std::string data;
};

bool Recent(uint16_t date, uint16_t time) {
    std::tm t{};
    t.tm_year = (date >> 9) + 80;
    t.tm_mon = ((date >> 5) & 15) - 1;
    t.tm_mday = date & 31;
    t.tm_hour = time >> 11;
    t.tm_min = (time >> 5) & 63;
    t.tm_sec = (time & 31) * 2;
    return std::labs(long(timegm(&t) - std::time(nullptr))) < 900;
}

std::string Describe(const Seen& s) {
    char text[96];
    std::snprintf(text, sizeof text, "%s attr %02X, %04d-%02d-%02d %02d:%02d:%02d%s, %zu bytes",
                  s.isDir ? "directory" : "file", s.attr, (s.date >> 9) + 1980, (s.date >> 5) & 15,
                  s.date & 31, s.time >> 11, (s.time >> 5) & 63, (s.time & 31) * 2,
                  s.recent ? " (the run's)" : "", s.data.size());
    return text;
}

std::map<std::string, Seen> OfVolume(const FatVolume& v) {
    std::map<std::string, Seen> t;
    for (const auto& [path, e] : v.entries) {
        Seen s;
        s.isDir = e.isDir;
        s.attr = e.attr & 0x27;
        s.date = e.date;
        s.time = e.time;
        s.recent = Recent(e.date, e.time);
        s.data = e.data;
        t[path] = s;
    }
    return t;
}

std::map<std::string, Seen> OfHost(const fs::path& dir) {
    std::map<std::string, Seen> t;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st;
        if (lstat(e.path().c_str(), &st) != 0) continue;
        Seen s;
        s.isDir = S_ISDIR(st.st_mode);
        // Hidden, system and archive as the machine keeps them, read-only
        // from the host's write permission.
        int bits = twrel::DosAttrib(e.path().string());
        s.attr = bits < 0 ? (s.isDir ? 0 : 0x20) : uint8_t(bits & 0x26);
        if (!s.isDir && !(st.st_mode & S_IWUSR)) s.attr |= 0x01;
        std::tm tm{};
        gmtime_r(&st.st_mtime, &tm);
        s.date = static_cast<uint16_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
        s.time = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
        s.recent = std::labs(long(st.st_mtime - std::time(nullptr))) < 900;
        if (!s.isDir) s.data = twtest::ReadFile(e.path().string());
        t[fs::relative(e.path(), dir).string()] = s;
    }
    return t;
}

// The C: drive of a run: the disk's shape, and how full it is made.
struct Drive {
    fdtest::DiskShape shape;
    long leaveFree = -1; // >= 0: a filler file (FillDisk) leaves this many bytes free
};

class FreedosScenario : public ::testing::Test {
  protected:
    // TW01.150 of the PIECES.EXE release: six pieces of three chunks and
    // one of two chunks, the second of them short.
    static constexpr size_t PiecesBytes = 6 * 49152 + 16384 + 4321;

    static void SetUpTestSuite() {
        twrel::PinTimeZone();
        if (!fdtest::FreedosMissing().empty()) return;
        releases = twtest::MakeTempDir("tw-freedos-releases");
        ASSERT_FALSE(releases.empty());
        ASSERT_EQ(
            BuildRelease((releases / "small").string(), (releases / "TW-150.EXE").string(), 40000),
            "");
        ASSERT_EQ(BuildRelease((releases / "pieces").string(), (releases / "PIECES.EXE").string(),
                               PiecesBytes),
                  "");
        ASSERT_EQ(twscen::SignArchive(releases.string()), "");
    }
    static void TearDownTestSuite() {
        twtest::RemoveTree(releases.string());
        releases.clear();
        if (fdtest::FreedosBoots())
            std::printf("FreeDOS: %d boots, %d of them hung and were tried again\n",
                        fdtest::FreedosBoots(), fdtest::FreedosHungBoots());
    }

    void SetUp() override {
        std::string missing = fdtest::FreedosMissing();
        if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
        top = twtest::MakeTempDir("tw-freedos-test");
        ASSERT_FALSE(top.empty());
        seed = top / "seed";
        seedB = top / "seedB";
        hb = top / "hb";
        hc = top / "hc";
        hd = top / "hd";
        fs::create_directories(seed / "DL");
        fs::create_directories(hd / "BIN");
        // PKZIP on the PATH: CALLREC.COM on both machines (tw-150 runs it
        // in DOSBox); its record goes to D:\CALLS.TXT of each.
        twtest::WriteFile((hd / "BIN" / "PKZIP.COM").string(),
                          twtest::ReadFile(Tool("CALLREC.COM")));
    }
    void TearDown() override {
        if (!std::getenv("TW_FREEDOS_KEEP")) twtest::RemoveTree(top.string());
    }

    // A file on C: before the run, on both machines, dated SeedTime.
    void Seed(const std::string& rel, const std::string& data) const {
        fs::path p = seed / rel;
        twtest::WriteFile(p.string(), data);
        struct utimbuf t = {SeedTime, SeedTime};
        utime(p.c_str(), &t);
    }
    void SeedReadOnly(const std::string& rel) const {
        fs::permissions(seed / rel,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    }
    void Release(const std::string& image = "TW-150.EXE") const {
        Seed("DL/TW-150.EXE", twtest::ReadFile((releases / image).string()));
    }

    struct Outcome {
        fdtest::FreedosResult dos;
        TwRun host;
        FatVolume volume; // C: of FreeDOS after the run
        FatVolume floppy; // B:, where there is one
        std::string hostCalls;
    };

    // Runs C:\DL\TW-150.EXE (or the program given) with the key script on
    // both machines. tw-150 gets the room that FreeDOS reports for C:.
    Outcome Run(const std::string& keys, const std::string& tail = "", const Drive& drive = {},
                const std::string& start = "C:\\DL") {
        Outcome out;
        fs::path image = top / "c.img";
        std::string err = fdtest::MakeDisk(image.string(), drive.shape);
        if (err.empty()) err = fdtest::CopyTreeOnto(image.string(), seed.string());
        EXPECT_EQ(err, "");
        FatVolume before = fdtest::ReadVolume(image.string());
        EXPECT_TRUE(before.valid) << before.error;
        if (drive.leaveFree >= 0 && before.valid) {
            EXPECT_EQ(fdtest::FillDisk(image.string(), drive.leaveFree), "");
            before = fdtest::ReadVolume(image.string());
        }
        freeBefore = long(before.freeClusters) * before.bytesPerCluster;
        clusterBytes = before.bytesPerCluster;
        EXPECT_TRUE(
            Shell("cp -a " + twtest::Quote(seed.string()) + " " + twtest::Quote(hc.string())));
        fs::path floppyImage = noDisk ? fs::path() : top / "b.img";
        long floppyFree = 0;
        if (floppy && !noDisk) {
            fdtest::DiskShape f;
            f.floppy = true;
            EXPECT_EQ(fdtest::MakeDisk(floppyImage.string(), f), "");
            fs::create_directories(seedB);
            EXPECT_EQ(fdtest::CopyTreeOnto(floppyImage.string(), seedB.string()), "");
            FatVolume b = fdtest::ReadVolume(floppyImage.string());
            EXPECT_TRUE(b.valid) << b.error;
            floppyFree = long(b.freeClusters) * b.bytesPerCluster;
            EXPECT_TRUE(
                Shell("cp -a " + twtest::Quote(seedB.string()) + " " + twtest::Quote(hb.string())));
        }

        fdtest::FreedosOptions o;
        o.disks = {{'C', image.string()}};
        if (floppy) o.disks.push_back({'B', floppyImage.string(), floppyReadOnly});
        o.before = dosBefore;
        o.startDirectory = start;
        o.program = start + "\\TW-150.EXE";
        o.tail = tail;
        o.keys = keys;
        o.bin = {{"PKZIP.COM", Tool("CALLREC.COM")}, {"EAT.COM", Tool("EAT.COM")}};
        out.dos = fdtest::RunOnFreedos(o);
        if (std::getenv("TW_FREEDOS_SHOW")) {
            const std::string& shown = out.dos.cells.size() == 4000 || out.dos.waitScreens.empty()
                                           ? out.dos.cells
                                           : out.dos.waitScreens.back();
            for (int r = 0; r < 25 && shown.size() == 4000; ++r)
                std::printf("%s\n", Row(shown, r, false).c_str());
            std::printf("error: %s\n", out.dos.error.c_str());
        }
        out.volume = fdtest::ReadVolume(image.string());
        if (floppy && !noDisk) out.floppy = fdtest::ReadVolume(floppyImage.string());

        std::vector<std::string> args = {"--drive", "C=" + hc.string(),
                                         "--drive", "D=" + hd.string(),
                                         "--start", start,
                                         "--env",   "PATH=D:\\BIN;Z:\\",
                                         "--free",  "C=" + std::to_string(freeBefore),
                                         "--keys",  keys};
        args.insert(args.end(), {"--cluster", "C=" + std::to_string(clusterBytes)});
        if (noDisk) {
            args.insert(args.end(), {"--no-disk", "B"});
        } else if (floppy) {
            args.insert(args.end(),
                        {"--drive", "B=" + hb.string(), "--free", "B=" + std::to_string(floppyFree),
                         "--cluster", "B=512", "--root-entries", "B=224"});
            if (floppyReadOnly) args.insert(args.end(), {"--read-only", "B"});
        }
        args.insert(args.end(), hostArgs.begin(), hostArgs.end());
        if (!tail.empty()) args.insert(args.end(), {"--", tail});
        out.host = RunTw150(args);
        out.hostCalls = twtest::ReadFile((hd / "CALLS.TXT").string());
        return out;
    }

    // Both machines ended alike: exit code, screen, cursor, ring, files with
    // their dates, times and attributes. A run whose script ran out is
    // compared at the screen it was waiting on.
    void ExpectSameOutcome(const Outcome& out) {
        const bool exhausted = out.dos.keysExhausted;
        ASSERT_TRUE(out.dos.finished || exhausted) << out.dos.error;
        ASSERT_TRUE(out.host.screen.valid) << out.host.err;
        EXPECT_EQ(exhausted ? 3 : out.dos.exitCode, out.host.exitCode);
        const std::string& cells =
            exhausted && !out.dos.waitScreens.empty() ? out.dos.waitScreens.back() : out.dos.cells;
        ASSERT_EQ(cells.size(), 4000u);
        for (int row = 0; row < 25; ++row)
            for (bool attrs : {false, true})
                EXPECT_EQ(Row(cells, row, attrs), Row(out.host.screen.cells, row, attrs))
                    << (attrs ? "attributes" : "characters") << " of row " << row
                    << " (FreeDOS first, tw-150 second)";
        if (!exhausted) {
            EXPECT_EQ(out.dos.cursorRow, out.host.screen.cursorRow);
            EXPECT_EQ(out.dos.cursorCol, out.host.screen.cursorCol);
            EXPECT_EQ(out.dos.cursorHidden, out.host.screen.cursorHidden);
            EXPECT_EQ(host::KeysNotation(out.dos.ring), out.host.screen.keys);
        }
        EXPECT_EQ(out.dos.keysLeft, 0u);
        ASSERT_TRUE(out.volume.valid) << out.volume.error;
        ExpectSameFiles(out.volume, hc);
        if (floppy && !noDisk) {
            SCOPED_TRACE("the floppy in B:");
            ASSERT_TRUE(out.floppy.valid) << out.floppy.error;
            ExpectSameFiles(out.floppy, hb);
        }
    }

    void ExpectSameFiles(const FatVolume& volume, const fs::path& hostDir) {
        auto dosTree = OfVolume(volume), hostTree = OfHost(hostDir);
        // The filler that takes a FAT disk's room is FreeDOS's alone.
        dosTree.erase("FILLER.BIN");
        for (const auto& [path, d] : dosTree) {
            auto it = hostTree.find(path);
            if (it == hostTree.end()) {
                ADD_FAILURE() << path << " is only on FreeDOS: " << Describe(d);
                continue;
            }
            const Seen& h = it->second;
            bool same =
                d.isDir == h.isDir && d.attr == h.attr && d.data == h.data &&
                (d.isDir || (d.recent && h.recent) || (d.date == h.date && d.time == h.time));
            EXPECT_TRUE(same) << path << " differs: FreeDOS " << Describe(d) << "; tw-150 "
                              << Describe(h);
        }
        for (const auto& [path, h] : hostTree)
            if (!dosTree.count(path))
                ADD_FAILURE() << path << " is only on tw-150: " << Describe(h);
    }

    // A file on the floppy in B: before the run.
    void SeedFloppy(const std::string& rel, const std::string& data) const {
        fs::path p = seedB / rel;
        twtest::WriteFile(p.string(), data);
        struct utimbuf t = {SeedTime, SeedTime};
        utime(p.c_str(), &t);
    }
    // Hidden (2), system (4) and the other bits as DOS keeps them, for both
    // machines (user.DOSATTRIB, as the machine and CopyTreeOnto read it).
    void SeedAttr(const std::string& rel, uint8_t attr) const {
        char text[8];
        std::snprintf(text, sizeof text, "0x%x", attr);
        ASSERT_EQ(setxattr((seed / rel).c_str(), "user.DOSATTRIB", text, std::strlen(text), 0), 0)
            << "no user xattrs where the test runs";
    }

    bool floppy = false, floppyReadOnly = false; // a 1.44 MB floppy in B:
    bool noDisk = false;                         // with floppy: drive B: is empty
    std::vector<std::string> hostArgs;           // more options for tw-150
    std::string dosBefore;                       // run before the program on FreeDOS
    fs::path top, seed, seedB, hc, hb, hd;
    long freeBefore = 0, clusterBytes = 0;
};

#define NEED_DOSBOX()                                                                              \
    if (!HostHasDosbox())                                                                          \
    GTEST_SKIP() << "not installed: dosbox (tw-150 runs the DOS children in it; scripts/deps.sh)"

const FatEntry* Entry(const FatVolume& v, const std::string& path) {
    auto it = v.entries.find(path);
    return it == v.entries.end() ? nullptr : &it->second;
}

TEST_F(FreedosScenario, AFreshInstallationDatesEveryReleaseFile) {
    Release();
    Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    EXPECT_EQ(host::KeysNotation(out.dos.ring), "{T:00}{W:00}{Enter:00}");
    for (const ReleaseName& n : ReleaseNames) {
        std::string name(n.text, n.len);
        const FatEntry* e = Entry(out.volume, "TW/" + name);
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->date, StampDate) << name;
        EXPECT_EQ(e->time, StampTime) << name;
        EXPECT_EQ(e->attr, 0x20) << name;
    }
    EXPECT_EQ(Entry(out.volume, "TW/TW01.150")->data, Pattern(40000, 3));
    EXPECT_EQ(Entry(out.volume, "TW/TARNWICK.INS")->data, "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_EQ(Text(out.dos.cells, 5, 5, 32), "The software is being installed.");
}

// A release file of many pieces, written with the memory for pieces of
// three chunks and, with 100 KB free (the installer takes about 93 KB), in
// chunks of 16 KB through the installer's own buffer: the same files, the
// same screen, either way.
TEST_F(FreedosScenario, AReleaseFileOfManyPiecesWithAndWithoutTheMemoryForThem) {
    Release("PIECES.EXE");
    for (const char* before : {"", "D:\\BIN\\EAT.COM 100"}) {
        SCOPED_TRACE(*before ? before : "all the memory free");
        dosBefore = before;
        Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}");
        ExpectSameOutcome(out);
        EXPECT_EQ(out.dos.exitCode, 0);
        const FatEntry* e = Entry(out.volume, "TW/TW01.150");
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->data == Pattern(PiecesBytes, 3)) << e->data.size() << " bytes";
        EXPECT_EQ(host::KeysNotation(out.dos.ring), "{T:00}{W:00}{Enter:00}");
        fs::remove_all(hc);
    }
}

// The fatal stops at start-up: each message at the cursor, exit code 200,
// nothing drawn.
TEST_F(FreedosScenario, TheFatalStopsAtStartUp) {
    const std::string image = twtest::ReadFile((releases / "TW-150.EXE").string());
    struct Case {
        const char* what;
        std::string file;
        const char* tail;
        const char* message;
    } cases[] = {
        {"a parameter", image, "/X", "No parameters are applicable"},
        {"a changed payload byte", image.substr(0, image.size() - 1) + char(image.back() ^ 1), "",
         "Release file invalid"},
        {"a byte appended", image + "x", "", "Release file invalid"},
        {"a file shorter than the header", image.substr(0, 46402), "", "Release file empty"},
        // Zeros from the key bytes of the entries over the record: the mark
        // at 45,999 still tells a damaged image from one without a record.
        {"zeros from 31,896 to 32,104",
         image.substr(0, 31896) + std::string(32105 - 31896, '\0') + image.substr(32105), "",
         "Release file invalid"},
        {"zeros from 31,986 to 45,998",
         image.substr(0, 31986) + std::string(45999 - 31986, '\0') + image.substr(45999), "",
         "Release file invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hc);
        fs::permissions(seed / "DL", fs::perms::owner_all, fs::perm_options::add);
        if (fs::exists(seed / "DL" / "TW-150.EXE"))
            fs::permissions(seed / "DL" / "TW-150.EXE", fs::perms::owner_write,
                            fs::perm_options::add);
        Seed("DL/TW-150.EXE", c.file);
        Outcome out = Run("", c.tail);
        ExpectSameOutcome(out);
        EXPECT_EQ(out.dos.exitCode, 200);
        EXPECT_EQ(out.dos.waits, 0);
        std::string m = c.message;
        EXPECT_EQ(Text(out.dos.cells, 0, 0, m.size() + 1), m + " ");
    }
}

// The installer opens its own file for reading only, so a read-only image
// installs; installed from its own directory, the final clean-up cannot
// delete it.
TEST_F(FreedosScenario, AReadOnlyImageInstalls) {
    Release();
    SeedReadOnly("DL/TW-150.EXE");
    Outcome out = Run("xAGREE{Enter}{Esc}C:\\DL{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    ASSERT_NE(Entry(out.volume, "DL/TW-150.EXE"), nullptr);
    EXPECT_EQ(Entry(out.volume, "DL/TW-150.EXE")->attr, 0x21);
    EXPECT_NE(Entry(out.volume, "DL/TW01.150"), nullptr);
}

TEST_F(FreedosScenario, EscOnTheAgreementPageCancels) {
    Release();
    Outcome out = Run("x{Esc}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    EXPECT_EQ(Text(out.dos.cells, 0, 0, 32), "Tarnwick installation cancelled.");
    EXPECT_FALSE(out.dos.cursorHidden);
}

TEST_F(FreedosScenario, TheIntegrityTestPassesOnTheSignedArchive) {
    Release();
    Seed("DL/TW-150.ZIP", twtest::ReadFile((releases / "TW-150.ZIP").string()));
    // A failed test would stop at the warning page, which ignores the
    // letters: the script would then run out there.
    Outcome out = Run("xAGREE{Enter}{F10}C:\\TW{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    for (const std::string& screen : out.dos.waitScreens)
        EXPECT_NE(Text(screen, 5, 5, 8), "WARNING!");
    EXPECT_EQ(host::KeysNotation(out.dos.ring), "{T:00}{W:00}{Enter:00}");
}

// The integrity test with less memory free than its tables and read buffer
// take (the installer itself takes about 93 KB): with 240 KB free before
// it, the two 64 KB tables without the read buffer; with 150 KB, the byte
// table. Either way the signed archive passes and a changed one fails.
TEST_F(FreedosScenario, TheIntegrityTestGivesTheSameAnswerWithLessMemory) {
    Release();
    const std::string zip = twtest::ReadFile((releases / "TW-150.ZIP").string());
    std::string changed = zip;
    changed[1000] = static_cast<char>(changed[1000] ^ 0x40);
    for (const char* before : {"D:\\BIN\\EAT.COM 240", "D:\\BIN\\EAT.COM 150"}) {
        for (bool intact : {true, false}) {
            SCOPED_TRACE(std::string(before) + (intact ? ", signed archive" : ", changed archive"));
            fs::remove_all(hc);
            Seed("DL/TW-150.ZIP", intact ? zip : changed);
            dosBefore = before;
            Outcome out = Run(intact ? "xAGREE{Enter}{F10}C:\\TW{F10}" : "xAGREE{Enter}{F10}{Esc}");
            ExpectSameOutcome(out);
            ASSERT_FALSE(out.dos.waitScreens.empty());
            bool warned = false;
            for (const std::string& screen : out.dos.waitScreens)
                warned |= Text(screen, 5, 5, 8) == "WARNING!";
            EXPECT_EQ(warned, !intact);
            EXPECT_EQ(out.dos.exitCode, 0);
            if (intact) {
                EXPECT_EQ(host::KeysNotation(out.dos.ring), "{T:00}{W:00}{Enter:00}");
            } else {
                EXPECT_EQ(Text(out.dos.cells, 0, 0, 32), "Tarnwick installation cancelled.");
            }
        }
    }
}

TEST_F(FreedosScenario, TheIntegrityTestFailsOnAChangedArchive) {
    Release();
    std::string zip = twtest::ReadFile((releases / "TW-150.ZIP").string());
    zip[1000] = static_cast<char>(zip[1000] ^ 0x40);
    Seed("DL/TW-150.ZIP", zip);
    Outcome out = Run("xAGREE{Enter}{F10}{Esc}");
    ExpectSameOutcome(out);
    ASSERT_FALSE(out.dos.waitScreens.empty());
    EXPECT_EQ(Text(out.dos.waitScreens.back(), 5, 5, 8), "WARNING!");
    EXPECT_EQ(Text(out.dos.cells, 0, 0, 32), "Tarnwick installation cancelled.");
}

// The demo's TW.EXE writes the export, CALLREC.COM stands in for PKZIP;
// both started through FreeCOM, named by COMSPEC.
TEST_F(FreedosScenario, AnUpgradeExportsBacksUpAndReplacesTheOldVersion) {
    NEED_DOSBOX();
    Release();
    Seed("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    Seed("TW/TW.EXE", twtest::ReadFile((fs::path(TW_DEMO_PROGRAMS) / "TW.EXE").string()));
    Seed("TW/TWMAILER.EXE", "old mailer");
    Seed("TW/TW01.140", "old numbered file");
    Seed("TW/CONFIG.DSI", "old configuration");
    Seed("TW/NODELIST.AUT", "old node list");
    Seed("TW/DATABASE.DAT", "old database");
    Outcome out = Run("xAGREE{Enter}{Esc}{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    EXPECT_EQ(out.dos.calls, "PKZIP.COM|OLD-CFG.ZIP *.AUT *.DSI|C:\\TW\r\n");
    EXPECT_EQ(out.dos.calls, out.hostCalls);
    EXPECT_EQ(Entry(out.volume, "TW/TWMAILER.EXE"), nullptr);
    EXPECT_EQ(Entry(out.volume, "TW/TW01.140"), nullptr);
    EXPECT_EQ(Entry(out.volume, "TW/DATABASE.DAT"), nullptr);
    ASSERT_NE(Entry(out.volume, "TW/TWNL.AUT"), nullptr);
    EXPECT_EQ(Entry(out.volume, "TW/TWNL.AUT")->data, "old node list");
    EXPECT_NE(Entry(out.volume, "TW/TARNWICK.AUT"), nullptr);
    EXPECT_NE(Entry(out.volume, "TW/OLD-CFG.ZIP"), nullptr);
    EXPECT_EQ(Text(out.dos.cells, 21, 0, 56),
              "Upgrade to 1.50 is complete.  Type \"TW\" to run Tarnwick.");
    EXPECT_TRUE(out.dos.ring.empty());
}

// Read-only files as the kernel keeps them, on an upgrade: a single name of
// the clean-up that stays (TW.EXE) and a release file that is no pattern's
// (KITONE.ZIP): neither can be replaced, which the check before the export
// finds: exit code 200 with nothing changed, TW01.140 (a pattern's match,
// which the clean-up would clear and delete) included.
TEST_F(FreedosScenario, ReadOnlyFilesInTheInstallationDirectory) {
    NEED_DOSBOX();
    Release();
    Seed("TW/TW.EXE", twtest::ReadFile((fs::path(TW_DEMO_PROGRAMS) / "TW.EXE").string()));
    Seed("TW/TW01.140", "old numbered file");
    Seed("TW/KITONE.ZIP", "old kit");
    for (const char* f : {"TW/TW.EXE", "TW/TW01.140", "TW/KITONE.ZIP"}) SeedReadOnly(f);
    Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 200);
    for (const char* f : {"TW/TW.EXE", "TW/KITONE.ZIP"}) {
        const FatEntry* e = Entry(out.volume, f);
        ASSERT_NE(e, nullptr) << f;
        EXPECT_EQ(e->attr, 0x21) << f;
        EXPECT_NE(e->date, StampDate) << f;
    }
    EXPECT_EQ(Entry(out.volume, "TW/KITONE.ZIP")->data, "old kit");
    ASSERT_NE(Entry(out.volume, "TW/TW01.140"), nullptr);
    EXPECT_EQ(Entry(out.volume, "TW/TW01.140")->attr, 0x21);
    EXPECT_EQ(Entry(out.volume, "TW/TWUTIL.EXE"), nullptr);
    EXPECT_EQ(Text(out.dos.cells, 1, 0, 36), "--- ERROR: TW.EXE cannot be replaced");
    EXPECT_EQ(Text(out.dos.cells, 2, 0, 40), "--- ERROR: KITONE.ZIP cannot be replaced");
    EXPECT_EQ(Text(out.dos.cells, 3, 0, 25), "Nothing has been changed.");
}

// An upgrade cut short while it wrote the release (the old files set
// aside, a new TW.EXE half written, the journal): the next run finds the
// journal at start-up in the remembered installation directory and puts the
// old version back before the first page, also when the user then cancels;
// the journal stays to keep the interrupted run's export and backup.
TEST_F(FreedosScenario, AnInterruptedUpgradeIsUndoneAtStartUp) {
    Release();
    Seed("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    Seed("TW/$W.EXE", "old program");
    Seed("TW/!W01.140", "old numbered file");
    Seed("TW/%ITONE.ZIP", "old kit");
    Seed("TW/TW.EXE", "half of the new");
    Seed("TW/TARNWICK.AUT", "exported configuration");
    Seed("TW/OLD-CFG.ZIP", "its backup");
    Seed("TW/TW150JU.NEW", "");
    Outcome out = Run("x{Esc}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    const struct {
        const char* name;
        const char* data;
        uint8_t attr;
    } back[] = {
        {"TW/TW.EXE", "old program", 0x20},     {"TW/TW01.140", "old numbered file", 0x21},
        {"TW/KITONE.ZIP", "old kit", 0x20},     {"TW/TARNWICK.AUT", "exported configuration", 0x20},
        {"TW/OLD-CFG.ZIP", "its backup", 0x20}, {"TW/TW150JU.CFG", "", 0x20}};
    for (const auto& b : back) {
        const FatEntry* e = Entry(out.volume, b.name);
        ASSERT_NE(e, nullptr) << b.name;
        EXPECT_EQ(e->data, b.data) << b.name;
        EXPECT_EQ(e->attr, b.attr) << b.name;
        EXPECT_NE(e->date, StampDate) << b.name;
    }
    for (const char* gone : {"TW/$W.EXE", "TW/!W01.140", "TW/%ITONE.ZIP", "TW/TW150JU.NEW"})
        EXPECT_EQ(Entry(out.volume, gone), nullptr) << gone;
}

// A read-only database file of the final clean-up stays; the others go.
TEST_F(FreedosScenario, AReadOnlyDatabaseFileStays) {
    Release();
    Seed("TW/DATABASE.DAT", "old database");
    Seed("TW/DATABASE.IX", "old index");
    SeedReadOnly("TW/DATABASE.DAT");
    Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    ASSERT_NE(Entry(out.volume, "TW/DATABASE.DAT"), nullptr);
    EXPECT_EQ(Entry(out.volume, "TW/DATABASE.DAT")->attr, 0x21);
    EXPECT_EQ(Entry(out.volume, "TW/DATABASE.IX"), nullptr);
}

// Directories past DOS's 63 characters: the installer started 56
// characters deep, and the installation directory typed relative to it.
TEST_F(FreedosScenario, TheSixtyThreeCharacterLimitOfTheCurrentDirectory) {
    const std::string deep = "D1234567/D1234567/D1234567/D1234567/D1234567/D1234567";
    std::string dosDeep = "C:\\" + deep;
    for (char& ch : dosDeep)
        if (ch == '/') ch = '\\';
    ASSERT_EQ(dosDeep.size(), 56u);
    Seed(deep + "/TW-150.EXE", twtest::ReadFile((releases / "TW-150.EXE").string()));
    // 56 + 1 + 6 = 63 characters: still a directory DOS can enter; then 65.
    for (const char* sub : {"SUBDIR", "SUBDIR12"}) {
        SCOPED_TRACE(sub);
        fs::remove_all(hc);
        Outcome out = Run(std::string("xAGREE{Enter}{Esc}") + sub + "{F10}", "", {}, dosDeep);
        ExpectSameOutcome(out);
    }
}

// MKDIR of a name with a trailing backslash: two typed, one kept.
TEST_F(FreedosScenario, ADirectoryTypedWithATrailingBackslash) {
    Release();
    Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW\\\\{F10}");
    ExpectSameOutcome(out);
}

// A device name typed as the installation directory.
class FreedosDeviceName : public FreedosScenario,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(FreedosDeviceName, IsNoDirectoryToInstallInto) {
    Release();
    Outcome out = Run(std::string("xAGREE{Enter}{Esc}") + GetParam() + "{F10}");
    ExpectSameOutcome(out);
}

INSTANTIATE_TEST_SUITE_P(Devices, FreedosDeviceName,
                         ::testing::Values("NUL", "CON", "AUX", "PRN", "LPT1", "CLOCK$",
                                           "C:\\DL\\NUL"));

// Old files credited to the room that the installation does not delete (a
// fresh installation leaves TWMAILER.EXE alone, in the start directory and
// in the installation directory) let the byte checks pass on a disk
// without room for the release. The check in clusters stops it before the
// extraction: no "--- ERROR" lines and no release file half there; nor a
// TARNWICK.INS left empty where the files took the last cluster.
class FreedosCredit : public FreedosScenario {
  protected:
    void ExpectStoppedBeforeTheExtraction(long clusters) {
        Release();
        Seed("DL/TWMAILER.EXE", Pattern(300000, 9));
        Seed("TW/TWMAILER.EXE", Pattern(300000, 9));
        Drive d;
        d.shape.megabytes = 16;
        d.shape.sectorsPerCluster = 4;
        d.leaveFree = clusters * 2048;
        Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}", "", d);
        ExpectSameOutcome(out);
        EXPECT_EQ(out.dos.exitCode, 200);
        EXPECT_EQ(Text(out.dos.cells, 0, 0, 39), "Insufficient disk space, an additional ");
        EXPECT_EQ(Text(out.dos.cells, 2, 1, 21), "SOFTWARE INSTALLATION");
        EXPECT_EQ(Entry(out.volume, "TW/TW01.150"), nullptr) << "nothing extracted";
        EXPECT_EQ(Entry(out.volume, "TW/TARNWICK.INS"), nullptr);
        EXPECT_NE(Entry(out.volume, "TW/TWMAILER.EXE"), nullptr);
    }
};

// 30 clusters of 2 KB: the files would fill them during the extraction.
TEST_F(FreedosCredit, WhereTheFilesWouldFillTheDisk) {
    ExpectStoppedBeforeTheExtraction(30);
}

// 39: TARNWICK.INS in C:\DL takes one on the F10, the 19 files 18 of one
// cluster and TW01.150 20: none would be left for TARNWICK.INS in C:\TW.
TEST_F(FreedosCredit, WhereTarnwickInsWouldFindNoRoom) {
    ExpectStoppedBeforeTheExtraction(39);
}

// The backup takes the last room: the second space check stops the
// upgrade before anything old is deleted.
TEST_F(FreedosScenario, TheDiskFillsDuringTheBackup) {
    NEED_DOSBOX();
    Release();
    Seed("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    Seed("TW/TW.EXE", twtest::ReadFile((fs::path(TW_DEMO_PROGRAMS) / "TW.EXE").string()));
    Seed("TW/TWMAILER.EXE", "old mailer");
    Seed("TW/CONFIG.DSI", "old configuration");
    Drive d;
    d.shape.megabytes = 16;
    d.shape.sectorsPerCluster = 4;
    const long need = long(fs::file_size(releases / "TW-150.EXE")) + 65536;
    const long replaced = long(fs::file_size(seed / "TW" / "TW.EXE")) + 10;
    // Room for the byte check and the export, not for the archive too.
    d.leaveFree = (need - replaced + 2047) / 2048 * 2048 + 2048;
    Outcome out = Run("xAGREE{Enter}{Esc}{F10}", "", d);
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 200);
    EXPECT_NE(Entry(out.volume, "TW/TW.EXE"), nullptr);
    EXPECT_NE(Entry(out.volume, "TW/TWMAILER.EXE"), nullptr);
}

// Room counted in clusters. On a FAT16 disk of 32 KB clusters an upgrade
// whose bytes pass the space checks finds no room for the release's
// clusters: it is refused before anything old is deleted or written.
TEST_F(FreedosScenario, AnUpgradeWhoseClustersDoNotFitIsRefused) {
    NEED_DOSBOX();
    Release();
    Seed("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    Seed("TW/TW.EXE", twtest::ReadFile((fs::path(TW_DEMO_PROGRAMS) / "TW.EXE").string()));
    Seed("TW/TWMAILER.EXE", "old mailer");
    Seed("TW/TW01.140", "old numbered file");
    Seed("TW/CONFIG.DSI", "old configuration");
    Drive d;
    d.shape.megabytes = 160;
    d.shape.sectorsPerCluster = 64;
    // Seven clusters: two for the export and the archive, five left, which
    // hold the release's bytes and 64 KB but not its 21 clusters.
    d.leaveFree = 7 * 32768;
    ASSERT_GE(5 * 32768, long(fs::file_size(releases / "TW-150.EXE")) + 65536);
    Outcome out = Run("xAGREE{Enter}{Esc}{F10}", "", d);
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 200);
    EXPECT_EQ(Text(out.dos.cells, 0, 0, 39), "Insufficient disk space, an additional ");
    for (const char* old : {"TW/TW.EXE", "TW/TWMAILER.EXE", "TW/TW01.140", "TW/CONFIG.DSI"})
        EXPECT_NE(Entry(out.volume, old), nullptr) << old;
    EXPECT_EQ(Entry(out.volume, "TW/TW01.150"), nullptr);
}

// An upgrade over TW.EXE and TARNWICK.INS on 32 KB clusters: TARNWICK.INS
// is written over in place and needs no cluster of its own. The release's
// 20 clusters, the export's and the archive's, less TW.EXE's that the
// clean-up gives back: with exactly these 21 free the upgrade completes and
// leaves none; with 20 it is refused before anything old is deleted.
TEST_F(FreedosScenario, AnUpgradeOverTarnwickInsFitsInClustersExactly) {
    NEED_DOSBOX();
    Release();
    Seed("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    Seed("TW/TW.EXE", twtest::ReadFile((fs::path(TW_DEMO_PROGRAMS) / "TW.EXE").string()));
    Seed("TW/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    ASSERT_LE(fs::file_size(seed / "TW" / "TW.EXE"), 32768u);
    for (long clusters : {21, 20}) {
        SCOPED_TRACE(clusters);
        fs::remove_all(hc);
        Drive d;
        d.shape.megabytes = 160;
        d.shape.sectorsPerCluster = 64;
        d.leaveFree = clusters * 32768;
        Outcome out = Run("xAGREE{Enter}{Esc}{F10}", "", d);
        ExpectSameOutcome(out);
        if (clusters == 21) {
            EXPECT_EQ(out.dos.exitCode, 0);
            EXPECT_EQ(out.volume.freeClusters, 0u);
            ASSERT_NE(Entry(out.volume, "TW/TW01.150"), nullptr);
            EXPECT_EQ(Entry(out.volume, "TW/TW01.150")->data, Pattern(40000, 3));
        } else {
            EXPECT_EQ(out.dos.exitCode, 200);
            EXPECT_EQ(Text(out.dos.cells, 0, 0, 55),
                      "Insufficient disk space, an additional 32k is required.");
            EXPECT_EQ(Entry(out.volume, "TW/TW01.150"), nullptr);
            EXPECT_NE(Entry(out.volume, "TW/TW.EXE"), nullptr);
        }
    }
}

// A fresh installation into a new directory on a disk whose free clusters
// hold exactly the 19 files, TARNWICK.INS in both directories and the new
// directory: it completes and leaves no cluster free.
TEST_F(FreedosScenario, AFreshInstallationThatFitsInClustersExactlyCompletes) {
    Release();
    Drive d;
    d.shape.megabytes = 160;
    d.shape.sectorsPerCluster = 64;
    // TW01.150 takes two clusters, each other file one, TARNWICK.INS one in
    // C:\DL and one in C:\TW, the directory one.
    d.leaveFree = (18 + 2 + 2 + 1) * 32768;
    Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}", "", d);
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    EXPECT_EQ(out.volume.freeClusters, 0u);
    EXPECT_EQ(host::KeysNotation(out.dos.ring), "{T:00}{W:00}{Enter:00}");
    ASSERT_NE(Entry(out.volume, "TW/TW01.150"), nullptr);
    EXPECT_EQ(Entry(out.volume, "TW/TW01.150")->data, Pattern(40000, 3));
}

// ---- real DOS at its edges: critical errors, Ctrl+Break, clusters, memory ----

// A write-protected floppy as the installation drive: the kernel's critical
// error is failed by the installer's handler, and the directory page shows
// its error row, with no "Abort, Retry, Fail" over it; the page waits again.
TEST_F(FreedosScenario, AWriteProtectedTargetFloppyGivesTheErrorRow) {
    Release();
    floppy = floppyReadOnly = true;
    SeedFloppy("README.TXT", "a floppy of the user's");
    Outcome out = Run("xAGREE{Enter}{Esc}B:\\TW{F10}");
    ExpectSameOutcome(out);
    ASSERT_TRUE(out.dos.keysExhausted);
    const std::string& page = out.dos.waitScreens.back();
    EXPECT_EQ(Text(page, 21, 5, 33), "ERROR: \"B:\\TW\" cannot be created ");
    EXPECT_EQ(Text(page, 0, 0, 58), "INSTALLATION: Disk write-protected, F10-Retry, ESC-Cancel ");
    for (int row = 0; row < 25; ++row)
        EXPECT_EQ(Row(page, row, false).find("Abort"), std::string::npos);
    EXPECT_EQ(Entry(out.floppy, "TW"), nullptr);
}

// An empty floppy drive as the installation drive: the kernel's "not
// ready" is failed, the directory page shows its error row and offers to
// try again on its status line.
TEST_F(FreedosScenario, AnEmptyFloppyDriveOffersARetry) {
    Release();
    floppy = noDisk = true;
    Outcome out = Run("xAGREE{Enter}{Esc}B:\\TW{F10}");
    ExpectSameOutcome(out);
    ASSERT_TRUE(out.dos.keysExhausted);
    const std::string& page = out.dos.waitScreens.back();
    EXPECT_EQ(Text(page, 21, 5, 33), "ERROR: \"B:\\TW\" cannot be created ");
    EXPECT_EQ(Text(page, 0, 0, 54), "INSTALLATION: Drive not ready, F10-Retry, ESC-Cancel  ");
}

// A write-protected floppy that the page takes for writable: its directory
// holds a file of the user's of the test file's name, which opens for
// writing (DOS writes nothing for that), so the write protection is met only
// by the check of the release names before anything is written: each is
// named in an error line, and the installation ends with exit code 200;
// nothing on the floppy changes.
TEST_F(FreedosScenario, AFloppyWriteProtectedPastThePageEndsWithTheErrorLines) {
    Release();
    floppy = floppyReadOnly = true;
    SeedFloppy("TW/TE$T.$$$", "the user's");
    Outcome out = Run("xAGREE{Enter}{Esc}B:\\TW{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 200);
    EXPECT_EQ(Text(out.dos.cells, 1, 0, 36), "--- ERROR: TW.EXE cannot be replaced");
    EXPECT_EQ(Text(out.dos.cells, 19, 0, 40), "--- ERROR: TWHELP.IDX cannot be replaced");
    EXPECT_EQ(Text(out.dos.cells, 20, 0, 25), "Nothing has been changed.");
    EXPECT_EQ(Entry(out.floppy, "TW/TW.EXE"), nullptr);
    EXPECT_NE(Entry(out.floppy, "TW/TE$T.$$$"), nullptr);
}

// The installer on a write-protected floppy installs onto the hard disk:
// its own file is opened for reading only, and TARNWICK.INS, which cannot be
// saved there, is passed over without a word.
TEST_F(FreedosScenario, AWriteProtectedSourceFloppyInstalls) {
    floppy = floppyReadOnly = true;
    SeedFloppy("TW-150.EXE", twtest::ReadFile((releases / "TW-150.EXE").string()));
    Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}", "", {}, "B:\\");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 0);
    EXPECT_NE(Entry(out.volume, "TW/TW01.150"), nullptr);
    EXPECT_EQ(Entry(out.floppy, "TARNWICK.INS"), nullptr);
    EXPECT_NE(Entry(out.floppy, "TW-150.EXE"), nullptr);
}

// Big volumes, where 36h scales its answer: FAT32 with more than 65,535
// clusters of 4 KB and FAT16 with 64 KB clusters. The room is counted in the
// true clusters that 7303h tells: with exactly the clusters that a fresh
// installation into a new directory takes it completes and leaves none free;
// with one cluster fewer it is refused before anything is extracted.
struct BigVolume {
    const char* what;
    fdtest::DiskShape shape;
};

class FreedosBigVolume : public FreedosScenario, public ::testing::WithParamInterface<BigVolume> {};

TEST_P(FreedosBigVolume, InstallsExactlyWhenTheClustersFit) {
    Release();
    const long cluster = GetParam().shape.sectorsPerCluster * 512L;
    // Each release file, TARNWICK.INS in C:\DL and in C:\TW and the new
    // directory take whole clusters (a directory of 4 KB clusters holding
    // 22 entries: one).
    long clusters = 2 + 1;
    for (const ReleaseName& n : ReleaseNames) {
        std::string name(n.text, n.len);
        long size = name == "TW01.150" ? 40000 : long(name.size() + 31);
        clusters += (size + cluster - 1) / cluster;
    }
    for (long shortBy : {1L, 0L}) {
        SCOPED_TRACE(shortBy ? "one cluster short" : "exactly the clusters");
        fs::remove_all(hc);
        Drive d;
        d.shape = GetParam().shape;
        d.leaveFree = (clusters - shortBy) * cluster;
        Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}", "", d);
        ExpectSameOutcome(out);
        EXPECT_EQ(out.dos.exitCode, shortBy ? 200 : 0);
        if (shortBy) {
            EXPECT_EQ(Text(out.dos.cells, 0, 0, 39), "Insufficient disk space, an additional ");
            EXPECT_EQ(Entry(out.volume, "TW/TW01.150"), nullptr);
        } else {
            EXPECT_EQ(out.volume.freeClusters, 0u);
            ASSERT_NE(Entry(out.volume, "TW/TW01.150"), nullptr);
            EXPECT_EQ(Entry(out.volume, "TW/TW01.150")->data, Pattern(40000, 3));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, FreedosBigVolume,
                         ::testing::Values(BigVolume{"Fat32With8KClusters", {600, 16, 32}},
                                           BigVolume{"Fat16With64KClusters", {400, 128, 16}}),
                         [](const ::testing::TestParamInfo<BigVolume>& info) {
                             return std::string(info.param.what);
                         });

// Files under release names that DOS will not create over: hidden and
// system ones (a hidden TW.EXE is no earlier version either). The check
// before anything is written names each in an error line, and the
// installation ends with exit code 200, nothing written.
TEST_F(FreedosScenario, HiddenAndSystemFilesUnderReleaseNames) {
    Release();
    Seed("TW/TW.EXE", "a hidden file of the user's");
    Seed("TW/KITONE.LST", "a hidden list");
    Seed("TW/TWHELP.TXT", "a system file");
    SeedAttr("TW/TW.EXE", 0x22);
    SeedAttr("TW/KITONE.LST", 0x22);
    SeedAttr("TW/TWHELP.TXT", 0x24);
    Outcome out = Run("xAGREE{Enter}{Esc}C:\\TW{F10}");
    ExpectSameOutcome(out);
    EXPECT_EQ(out.dos.exitCode, 200);
    EXPECT_EQ(Text(out.dos.cells, 1, 0, 36), "--- ERROR: TW.EXE cannot be replaced");
    EXPECT_EQ(Text(out.dos.cells, 2, 0, 40), "--- ERROR: KITONE.LST cannot be replaced");
    EXPECT_EQ(Text(out.dos.cells, 3, 0, 40), "--- ERROR: TWHELP.TXT cannot be replaced");
    EXPECT_EQ(Text(out.dos.cells, 4, 0, 25), "Nothing has been changed.");
    ASSERT_NE(Entry(out.volume, "TW/TWHELP.TXT"), nullptr);
    EXPECT_EQ(Entry(out.volume, "TW/TWHELP.TXT")->data, "a system file");
    EXPECT_EQ(Entry(out.volume, "TW/TWHELP.TXT")->attr, 0x24);
    EXPECT_NE(Entry(out.volume, "TW/TWHELP.TXT")->date, StampDate) << "not the release's";
    EXPECT_NE(Entry(out.volume, "TW/KITONE.LST")->date, StampDate) << "not the release's";
    EXPECT_EQ(Entry(out.volume, "TW/TW01.150"), nullptr);
}

// An installation into the root of a FAT16 disk, started there, whose root
// directory has room for the new entries (TARNWICK.INS on the F10, the
// installation's journal, then the 19 release files), or for one fewer: the
// last release file then gets its error line, the installation is undone
// and ends with exit code 200.
TEST_F(FreedosScenario, ARootDirectoryOneEntryShort) {
    Drive d;
    d.shape.megabytes = 16;
    d.shape.rootEntries = 64;
    hostArgs = {"--root-entries", "C=64"};
    for (int free : {21, 20}) {
        SCOPED_TRACE(std::to_string(free) + " entries free");
        fs::remove_all(hc);
        fs::remove_all(seed);
        Seed("TW-150.EXE", twtest::ReadFile((releases / "TW-150.EXE").string()));
        for (int n = 0; n < 64 - 1 - free; ++n) Seed("ROOT" + std::to_string(n) + ".TXT", "x");
        Outcome out = Run("xAGREE{Enter}{Esc}C:\\{F10}", "", d, "C:\\");
        ASSERT_EQ(out.volume.rootEntries, 64u);
        ExpectSameOutcome(out);
        EXPECT_EQ(out.dos.exitCode, free == 21 ? 0 : 200);
        EXPECT_NE(Entry(out.volume, "TARNWICK.INS"), nullptr);
        EXPECT_EQ(Entry(out.volume, "TWHELP.TXT") != nullptr, free == 21);
        if (free == 20) {
            EXPECT_EQ(Text(out.dos.cells, 1, 0, 42), "--- ERROR: TWHELP.IDX could not be written");
            EXPECT_EQ(Text(out.dos.cells, 2, 0, 53),
                      "The installation was undone: all is as it was before.");
            EXPECT_EQ(Entry(out.volume, "TWHELP.IDX"), nullptr);
        }
    }
}

// An upgrade whose command interpreter cannot be started: with 100 KB of
// conventional memory free the installer loads (it takes about 93 KB, and
// keeps about 47 KB while a child runs), and the interpreter does not; or
// COMSPEC names no file. The progress page
// stays as drawn, the installer names the reason and stops before the
// clean-up: the old version is all there, so that its configuration can
// still be exported.
TEST_F(FreedosScenario, AnUpgradeWhoseExportCannotStartStopsBeforeTheCleanUp) {
    Release();
    struct Case {
        const char* what;
        std::string dosBefore;
        std::vector<std::string> hostArgs;
        const char* reason;
    } cases[] = {
        {"100 KB free", "D:\\BIN\\EAT.COM 100", {"--memory", "102400"}, "not enough memory"},
        {"COMSPEC naming no file",
         "SET COMSPEC=C:\\NONE.COM",
         {"--env", "COMSPEC=C:\\NONE.COM"},
         "command interpreter not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hc);
        Seed("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
        Seed("TW/TW.EXE", twtest::ReadFile((fs::path(TW_DEMO_PROGRAMS) / "TW.EXE").string()));
        Seed("TW/TWMAILER.EXE", "old mailer");
        Seed("TW/TW01.140", "old numbered file");
        Seed("TW/CONFIG.DSI", "old configuration");
        dosBefore = c.dosBefore;
        hostArgs = c.hostArgs;
        Outcome out = Run("xAGREE{Enter}{Esc}{F10}");
        ExpectSameOutcome(out);
        EXPECT_EQ(out.dos.exitCode, 200);
        std::string line = std::string("Unable to start the configuration export: ") + c.reason;
        EXPECT_EQ(Text(out.dos.cells, 0, 0, line.size() + 1), line + " ");
        EXPECT_EQ(Text(out.dos.cells, 5, 5, 47), "The software is being upgraded to version 1.50.");
        for (const char* old : {"TW/TW.EXE", "TW/TWMAILER.EXE", "TW/TW01.140", "TW/CONFIG.DSI"})
            EXPECT_NE(Entry(out.volume, old), nullptr) << old;
        EXPECT_EQ(Entry(out.volume, "TW/TW01.150"), nullptr);
        EXPECT_EQ(out.dos.calls, "");
    }
}

// The old TW.EXE stays resident (KEEP.EXE, INT 21h 31h) behind the
// installer, where its far buffer was lent to the export: the installer
// cannot take that memory back and stops before the archiver and the
// clean-up, with the old version in place.
TEST_F(FreedosScenario, AProgramLeftResidentByTheExportStopsTheUpgrade) {
    Release();
    Seed("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    const std::string keep = twtest::ReadFile(Tool("KEEP.EXE"));
    ASSERT_FALSE(keep.empty());
    Seed("TW/TW.EXE", keep);
    Seed("TW/TWMAILER.EXE", "old mailer");
    Seed("TW/TW01.140", "old numbered file");
    Outcome out = Run("xAGREE{Enter}{Esc}{F10}");
    ASSERT_TRUE(out.dos.finished) << out.dos.error;
    EXPECT_EQ(out.dos.exitCode, 200);
    ASSERT_NE(Entry(out.volume, "TW/TARNWICK.AUT"), nullptr) << "the export ran";
    EXPECT_EQ(out.dos.calls, "") << "the archiver ran";
    for (const char* old : {"TW/TW.EXE", "TW/TWMAILER.EXE", "TW/TW01.140"})
        EXPECT_NE(Entry(out.volume, old), nullptr) << old;
    EXPECT_EQ(Entry(out.volume, "TW/TW01.150"), nullptr);
    const std::string said = "Unable to continue: the configuration export left a program resident";
    bool shown = false;
    for (int row = 0; row < 25; ++row) shown |= Text(out.dos.cells, row, 0, said.size()) == said;
    EXPECT_TRUE(shown) << "no \"" << said << "\" on the screen";
}

// Ctrl+C and Ctrl+Break typed while the release files are written, with
// BREAK ON (FreeDOS's default): the installer ignores both, and the run goes
// on to a complete installation. Ctrl+C stays in the keyboard ring as a key;
// Ctrl+Break, which the BIOS takes as emptying the ring and leaving a 0000h
// word in it, leaves that word ahead of the start command.
TEST_F(FreedosScenario, CtrlCAndCtrlBreakDuringTheExtraction) {
    // A release of 3 MB, so that the extraction takes a while.
    ASSERT_EQ(BuildRelease((top / "big").string(), (top / "TW-150.EXE").string(), 3 << 20), "");
    Seed("DL/TW-150.EXE", twtest::ReadFile((top / "TW-150.EXE").string()));
    dosBefore = "BREAK ON";
    struct Case {
        const char* what;
        const char* keys;
        const char* ring;
    } cases[] = {
        {"Ctrl+C", "{Ctrl+C}{Ctrl+C}{Ctrl+C}", "{T:00}{W:00}{Enter:00}"},
        {"Ctrl+Break", "{Break}{Break}{Break}", "{T:00}{W:00}{Enter:00}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(hc);
        Outcome out =
            Run(std::string("xAGREE{Enter}{Esc}C:\\TW{F10}{Ahead}") + c.keys + "{/Ahead}");
        ExpectSameOutcome(out);
        EXPECT_EQ(out.dos.exitCode, 0);
        EXPECT_EQ(host::KeysNotation(out.dos.ring), c.ring);
        ASSERT_NE(Entry(out.volume, "TW/TW01.150"), nullptr);
        EXPECT_EQ(Entry(out.volume, "TW/TW01.150")->data.size(), size_t(3 << 20));
        EXPECT_TRUE(Entry(out.volume, "TW/TW01.150")->data == Pattern(3 << 20, 3));
    }
}

} // namespace

namespace {

// The old TW.EXE changes the release image while it exports (POKE.EXE):
// the image is checked again before anything of the old version changes,
// and the upgrade stops as a damaged release with the old version in place.
// (FreeDOS alone: tw-150 gives its DOS children the image read-only.)
TEST_F(FreedosScenario, AnImageChangedByTheOldProgramIsRefusedBeforeTheCleanUp) {
    Release();
    Seed("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    const std::string poke = twtest::ReadFile(Tool("POKE.EXE"));
    ASSERT_FALSE(poke.empty());
    Seed("TW/TW.EXE", poke);
    Seed("TW/TWMAILER.EXE", "old mailer");
    Seed("TW/TW01.140", "old numbered file");
    Outcome out = Run("xAGREE{Enter}{Esc}{F10}");
    ASSERT_TRUE(out.dos.finished) << out.dos.error;
    EXPECT_EQ(out.dos.exitCode, 200);
    ASSERT_TRUE(out.volume.valid) << out.volume.error;
    auto data = [&](const std::string& path) {
        const FatEntry* e = Entry(out.volume, path);
        return e ? e->data : std::string("(none)");
    };
    EXPECT_EQ(data("TW/TARNWICK.AUT"), "exported by POKE\r\n") << "the export ran";
    EXPECT_EQ(data("TW/TW.EXE"), poke);
    EXPECT_EQ(data("TW/TWMAILER.EXE"), "old mailer");
    EXPECT_EQ(data("TW/TW01.140"), "old numbered file");
    EXPECT_EQ(Entry(out.volume, "TW/TWUTIL.EXE"), nullptr);
    bool said = false;
    for (int row = 0; row < 25; ++row)
        said |= Text(out.dos.cells, row, 0, 20) == "Release file invalid";
    EXPECT_TRUE(said) << "no \"Release file invalid\" on the screen";
}

// The machine powered off (QEMU killed) at points spread over an upgrade,
// booted again and the installer run again: every time the package ends
// complete, with the export that the old program made. TW_FULL_SWEEPS=1
// (scripts/sweeps.sh) tries more points.
class FreedosPowerOff : public FreedosScenario {};

TEST_F(FreedosPowerOff, EveryUpgradeCutShortIsCompletedByTheNextRun) {
    Release();
    Seed("DL/TARNWICK.INS", "C:\\DL\r\nC:\\TW\r\n");
    // The old program: one that exports and changes nothing else.
    Seed("TW/TW.EXE", twtest::ReadFile(Tool("CALLREC.EXE")));
    Seed("TW/TWMAILER.EXE", Pattern(30000, 9));
    Seed("TW/TW01.140", Pattern(20000, 8));
    Seed("TW/KITONE.ZIP", "old kit");
    Seed("TW/MAIN.DSI", "dial script");
    const char* full = std::getenv("TW_FULL_SWEEPS");
    // The upgrade takes about 0.3 s after F10 (TCG, a small release).
    std::vector<double> points = {0.03, 0.1, 0.2};
    if (full && *full && std::string(full) != "0") {
        points.clear();
        for (int n = 0; n <= 30; ++n) points.push_back(0.015 * n);
    }
    int cut = 0, ended = 0, doneAtCut = 0;
    const std::string keys = "xAGREE{Enter}{Esc}{F10}";
    for (double at : points) {
        SCOPED_TRACE("powered off " + std::to_string(at) + " s after F10");
        fs::path image = top / "c.img";
        ASSERT_EQ(fdtest::MakeDisk(image.string(), {}), "");
        ASSERT_EQ(fdtest::CopyTreeOnto(image.string(), seed.string()), "");
        fdtest::FreedosOptions o;
        o.disks = {{'C', image.string()}};
        o.startDirectory = "C:\\DL";
        o.program = "C:\\DL\\TW-150.EXE";
        o.keys = keys;
        o.bin = {{"PKZIP.COM", Tool("CALLREC.COM")}};
        o.powerOffAfter = at;
        fdtest::FreedosResult first = fdtest::RunOnFreedos(o);
        ASSERT_TRUE(first.poweredOff || first.finished) << first.error;
        (first.poweredOff ? cut : ended)++;
        // The package as the release makes it, with nothing of the
        // transaction left.
        auto complete = [&](const FatVolume& v, bool expect) {
            bool all = v.valid;
            for (const ReleaseName& n : ReleaseNames) {
                std::string name(n.text, n.len);
                const FatEntry* e = Entry(v, "TW/" + name);
                bool same = e &&
                            e->data == twtest::ReadFile((releases / "small" / name).string()) &&
                            e->date == StampDate;
                if (expect) {
                    EXPECT_TRUE(same) << name;
                }
                all &= same;
            }
            for (const auto& [path, e] : v.entries) {
                std::string name = fs::path(path).filename().string();
                bool ours = name.rfind("TW150J", 0) == 0 || std::strchr("$!%&", name[0]) ||
                            name == "TE$T.$$$" || name == "TWMAILER.EXE" || name == "TW01.140";
                if (expect) {
                    EXPECT_FALSE(ours) << path << " left";
                }
                all &= !ours;
            }
            return all;
        };
        if (complete(fdtest::ReadVolume(image.string()), false)) {
            // It had done everything (before the power went, or to its
            // end): the next run would be an upgrade over 1.50.
            doneAtCut += first.poweredOff;
            continue;
        }
        EXPECT_TRUE(first.poweredOff) << "an incomplete run that ended: " << first.exitCode;
        o.powerOffAfter = -1;
        fdtest::FreedosResult again = fdtest::RunOnFreedos(o);
        ASSERT_TRUE(again.finished)
            << again.error << (again.keysExhausted ? " (keys used up)" : "");
        EXPECT_EQ(again.exitCode, 0);
        FatVolume v = fdtest::ReadVolume(image.string());
        ASSERT_TRUE(v.valid) << v.error;
        complete(v, true);
        const FatEntry* aut = Entry(v, "TW/TARNWICK.AUT");
        EXPECT_NE(aut, nullptr) << "the old program's export";
        if (HasFailure()) break;
    }
    std::printf("power-off sweep: %zu points, %d powered off before the run ended (%d of them "
                "with the package already complete), %d after; every next run completed\n",
                points.size(), cut, doneAtCut, ended);
}

} // namespace
