// Upgrades on real small file systems, loop-mounted (root only): ext4 with
// 4 KB blocks and FAT with 4 KB clusters, filled to each room from too
// little to enough, with and without an old program file that has another
// hard link. Every run ends complete, refused with the old version as it
// was, or unfinished; an unfinished one is completed by the next run once
// room has been freed.
//
// CI runs a few rooms; TW_FULL_SWEEPS=1 (scripts/sweeps.sh) all of them.
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <map>

#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

bool FullSweeps() {
    const char* v = std::getenv("TW_FULL_SWEEPS");
    return v && *v && std::string(v) != "0";
}

class SmallDiskTest : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        if (geteuid() != 0) GTEST_SKIP() << "needs root for a loop mount";
        if (Shell("command -v mkfs.ext4 && command -v mkfs.fat && command -v mount") != 0)
            GTEST_SKIP() << "mkfs.ext4, mkfs.fat or mount missing";
        twrel::PinTimeZone();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
        image = ReadFile(C() + "/DL/TW-150.EXE");
        mnt = dir + "/mnt";
        fs::create_directories(mnt);
        fs::create_directories(dir + "/tmp");
    }
    void TearDown() override {
        if (mounted) Shell("umount " + Quote(mnt));
        DriveTest::TearDown();
    }
    // A fresh file system of 8 MB mounted at mnt.
    bool Make(const std::string& kind) {
        if (mounted) Shell("umount " + Quote(mnt));
        mounted = false;
        std::string img = dir + "/disk.img";
        fs::remove(img);
        std::string mkfs = kind == "ext4" ? "mkfs.ext4 -q -F -b 4096 -m 0 " + Quote(img) + " 8M"
                                          : "truncate -s 8M " + Quote(img) +
                                                " && mkfs.fat -s 8 -S 512 " + Quote(img);
        std::string out;
        if (Shell(mkfs + " >/dev/null 2>&1 && mount -o loop " + Quote(img) + " " + Quote(mnt),
                  &out) != 0)
            return false;
        mounted = true;
        return true;
    }
    uint64_t Free() const {
        struct statvfs v {};
        statvfs(mnt.c_str(), &v);
        return static_cast<uint64_t>(v.f_bavail) * v.f_frsize;
    }
    // The old installation, then a filler file that leaves room bytes free.
    void OldVersion(bool hardLink, uint64_t room) {
        std::string tw = mnt + "/TW";
        twrel::WriteProgram(tw + "/TW.EXE", "#!/bin/sh\nprintf 'exported\\r\\n' > TARNWICK.AUT\n");
        WriteFile(tw + "/TWMAILER.EXE", Noise(120000, 3));
        WriteFile(tw + "/TW01.140", Noise(30000, 4));
        WriteFile(tw + "/KITONE.ZIP", Noise(20000, 5));
        WriteFile(tw + "/MAIN.DSI", std::string("dial script"));
        if (hardLink) Shell("ln " + Quote(tw + "/TWMAILER.EXE") + " " + Quote(mnt + "/KEEP.EXE"));
        Shell("sync");
        uint64_t free = Free();
        if (free > room) {
            WriteFile(mnt + "/FILLER", std::string(free - room, 'f'));
            Shell("sync");
            // Whatever the file system keeps for the filler itself.
            while (Free() < room && fs::file_size(mnt + "/FILLER") > 4096) {
                fs::resize_file(mnt + "/FILLER", fs::file_size(mnt + "/FILLER") - 4096);
                Shell("sync");
            }
        }
    }
    int Run() {
        return Shell("TMPDIR=" + Quote(dir + "/tmp") + " " + Quote(TW_BUILD_DIR "/tw-150") +
                     " --test-host-programs --drive " + Quote("C=" + C()) + " --drive " +
                     Quote("D=" + mnt) +
                     " --start 'C:\\DL' --keys ' AGREE{Enter}{Esc}D:\\TW{F10}' </dev/null "
                     ">/dev/null 2>" +
                     Quote(dir + "/err"));
    }
    bool Complete() const {
        for (const auto& [name, data] : twrel::ReleaseFiles())
            if (ReadFile(mnt + "/TW/" + name) != data) return false;
        return !fs::exists(mnt + "/TW/TWMAILER.EXE") && !fs::exists(mnt + "/TW/TW01.140");
    }
    std::map<std::string, std::string> OldFiles() const {
        std::map<std::string, std::string> m;
        for (const char* n : {"TW.EXE", "TWMAILER.EXE", "TW01.140", "KITONE.ZIP", "MAIN.DSI"})
            m[n] = ReadFile(mnt + "/TW/" + n);
        return m;
    }
    // Every file of the directory that is neither the old version's nor
    // what its export and backup made.
    std::set<std::string> Others() const {
        std::set<std::string> s;
        for (auto& e : fs::directory_iterator(mnt + "/TW")) {
            std::string n = e.path().filename().string();
            if (!OldFiles().count(n) && n != "TARNWICK.AUT" && n != "OLD-CFG.ZIP") s.insert(n);
        }
        return s;
    }
    std::string image, mnt;
    bool mounted = false;
};

TEST_F(SmallDiskTest, EveryRoomEndsCompleteRefusedOrUnfinishedThenCompleted) {
    const uint64_t need = image.size() + 65536;
    std::vector<uint64_t> rooms;
    for (uint64_t r = 16384; r <= need + 262144; r += 16384) rooms.push_back(r);
    if (!FullSweeps()) rooms = {16384, need - 16384, need + 131072};
    struct Tally {
        int complete = 0, refused = 0, unfinished = 0;
    };
    std::map<std::string, Tally> tally;
    bool vfat = Shell("grep -qw vfat /proc/filesystems") == 0;
    if (!vfat) std::printf("small disk: this kernel mounts no FAT file system: FAT left out\n");
    for (std::string kind : {"ext4", "fat"}) {
        if (kind == "fat" && !vfat) continue;
        for (bool hardLink : {false, true}) {
            if (hardLink && kind == "fat") continue; // FAT has no hard links
            std::string name = kind + (hardLink ? ", hard-linked mailer" : "");
            for (uint64_t room : rooms) {
                std::string what = name + ", " + std::to_string(room) + " bytes free";
                ASSERT_TRUE(Make(kind)) << what;
                OldVersion(hardLink, room);
                auto old = OldFiles();
                int code = Run();
                std::string err = ReadFile(dir + "/err");
                if (code == 0) {
                    EXPECT_TRUE(Complete()) << what;
                    ++tally[name].complete;
                    continue;
                }
                EXPECT_EQ(code, 200) << what << ": " << err;
                if (err.find("unfinished") != std::string::npos) {
                    ++tally[name].unfinished;
                    // Room freed, the same run again finishes it.
                    fs::remove(mnt + "/FILLER");
                    EXPECT_EQ(Run(), 0) << what << ": " << ReadFile(dir + "/err");
                    EXPECT_TRUE(Complete()) << what;
                    continue;
                }
                ++tally[name].refused;
                EXPECT_EQ(OldFiles(), old) << what << ": " << err;
                EXPECT_EQ(Others(), std::set<std::string>{}) << what << ": " << err;
                fs::remove(mnt + "/FILLER");
                EXPECT_EQ(Run(), 0) << what << ": " << ReadFile(dir + "/err");
                EXPECT_TRUE(Complete()) << what;
            }
        }
    }
    for (const auto& [name, t] : tally)
        std::printf("small disk, %s: %zu rooms: %d complete, %d refused with the old version as "
                    "it was, %d unfinished and completed by the next run\n",
                    name.c_str(), rooms.size(), t.complete, t.refused, t.unfinished);
}

} // namespace
