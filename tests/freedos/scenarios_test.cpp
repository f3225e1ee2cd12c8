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

namespace fs = std::filesystem;
using fdtest::FatEntry;
using fdtest::FatVolume;

namespace {

// The releases are built once for all scenarios of a process.
fs::path releases;

// When the files laid out before a run were last written: 1991-05-01
// 12:00:00, in UTC as both machines read it.
constexpr time_t SeedTime = 673099200;
// The date and time that the installer gives every release file.
constexpr uint16_t StampDate = 0x194F, StampTime = 0xB800;

std::string Pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed + (i >> 9)) & 0xFF);
    return s;
}

bool Shell(const std::string& command) {
    return twtest::Shell(command) == 0;
}

void BuildRelease(const fs::path& dir, const fs::path& image, size_t bigFile) {
    for (const ReleaseName& n : ReleaseNames) {
        std::string name(n.text, n.len), data = name + ": a file of the test release\r\n";
        if (name == "TW01.150") data = Pattern(bigFile, 3);
        twtest::WriteFile((dir / name).string(), data);
    }
    ASSERT_TRUE(Shell(std::string(TW_BUILD_DIR) + "/mkrelease " + dir.string() + " " +
                      image.string() + " >/dev/null"));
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
        int bits = twrel::DosAttrib(e.path().string());
        s.attr = bits < 0 ? (s.isDir ? 0 : 0x20) : uint8_t(bits & (s.isDir ? 0x26 : 0x26));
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

std::string Row(const std::string& cells, int row, bool attrs) {
    std::string s;
    for (int col = 0; col < 80; ++col) {
        uint8_t b = static_cast<uint8_t>(cells[row * 160 + col * 2 + attrs]);
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", b);
        s += attrs ? std::string(hex) : std::string(1, b >= ' ' && b < 0x7F ? char(b) : '.');
    }
    return s;
}

std::string Text(const std::string& cells, int row, int col, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += cells[row * 160 + (col + i) * 2];
    return s;
}

// The C: drive of a run: the disk's shape, and how full it is made.
struct Drive {
    fdtest::DiskShape shape;
    long leaveFree = -1; // >= 0: a filler file leaves about this many bytes free
};

class FreedosScenario : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        twrel::PinTimeZone();
        if (!fdtest::FreedosMissing().empty()) return;
        releases = twtest::MakeTempDir("tw-freedos-releases");
        ASSERT_FALSE(releases.empty());
        BuildRelease(releases / "small", releases / "TW-150.EXE", 40000);
        ASSERT_TRUE(Shell("cd " + releases.string() + " && zip -q -X TW-150.ZIP TW-150.EXE && " +
                          TW_BUILD_DIR + "/signzip TW-150.ZIP >/dev/null"));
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
        if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing << " (scripts/deps.sh)";
        top = twtest::MakeTempDir("tw-freedos-test");
        ASSERT_FALSE(top.empty());
        seed = top / "seed";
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
            long fill = long(before.freeClusters) * before.bytesPerCluster - drive.leaveFree;
            // One cluster for the filler's directory entry is not needed:
            // the root directory is fixed on FAT12/16.
            if (fill > 0) {
                fs::path filler = top / "FILLER.BIN";
                twtest::WriteFile(filler.string(), std::string(size_t(fill), 'F'));
                struct utimbuf t = {SeedTime, SeedTime};
                utime(filler.c_str(), &t);
                fs::copy_file(filler, seed / "FILLER.BIN", fs::copy_options::overwrite_existing);
                utime((seed / "FILLER.BIN").c_str(), &t);
                err = fdtest::MakeDisk(image.string(), drive.shape);
                if (err.empty()) err = fdtest::CopyTreeOnto(image.string(), seed.string());
                EXPECT_EQ(err, "");
                before = fdtest::ReadVolume(image.string());
            }
        }
        freeBefore = long(before.freeClusters) * before.bytesPerCluster;
        clusterBytes = before.bytesPerCluster;
        EXPECT_TRUE(
            Shell("cp -a " + twtest::Quote(seed.string()) + " " + twtest::Quote(hc.string())));

        fdtest::FreedosOptions o;
        o.disks = {{'C', image.string()}};
        o.startDirectory = start;
        o.program = start + "\\TW-150.EXE";
        o.tail = tail;
        o.keys = keys;
        o.bin = {{"PKZIP.COM", Tool("CALLREC.COM")}};
        out.dos = fdtest::RunOnFreedos(o);
        out.volume = fdtest::ReadVolume(image.string());

        std::vector<std::string> args = {"--drive", "C=" + hc.string(),
                                         "--drive", "D=" + hd.string(),
                                         "--start", start,
                                         "--env",   "PATH=D:\\BIN;Z:\\",
                                         "--free",  "C=" + std::to_string(freeBefore),
                                         "--keys",  keys};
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
        auto dosTree = OfVolume(out.volume), hostTree = OfHost(hc);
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

    fs::path top, seed, hc, hd;
    long freeBefore = 0, clusterBytes = 0;
};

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

} // namespace
