// The three free-space checks of a whole run failing: at start-up, on the
// install-directory page and, on an upgrade, after the backup archive.
#include <string>

#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

class SpaceRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        hostPrograms = true;
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
        need = static_cast<long>(fs::file_size(C() + "/DL/TW-150.EXE")) + 65536;
        fs::create_directories(D());
    }
    std::string D() const { return dir + "/d"; }
    static std::set<std::string> NamesIn(const std::string& hostDir) {
        std::set<std::string> names;
        for (auto& e : fs::directory_iterator(hostDir)) names.insert(e.path().filename().string());
        return names;
    }
    static std::string Message(long k) {
        return "Insufficient disk space, an additional " + std::to_string(k) + "k is required.";
    }
    long need = 0; // the release image and 64 kilobytes
};

TEST_F(SpaceRun, StartUpAndInstallDirectoryChecksStopWithTheShortfallOnTheirOwnScreen) {
    // D:\TW holds an old program of 3,000 bytes, which the page credits.
    WriteFile(D() + "/TW/TW.EXE", std::string(3000, 'x'));
    struct Case {
        const char* where;
        std::string freeOption;
        long k;
        uint8_t attr; // of the cells: the screen as it started, or cleared after the title
        bool normalCursor;
        const char* remembered; // TARNWICK.INS in C:\DL, "" when none
    };
    const Case cases[] = {
        {"start-up", "C=51200", need / 1024 - 51200 / 1024, 0x07, false, ""},
        {"install-directory page", "D=51200", need / 1024 - (51200 + 3000) / 1024, 0x0F, true,
         "C:\\DL\r\nD:\\TW\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        fs::remove(C() + "/DL/TARNWICK.INS");
        TwRun run = Tw150({"--drive", "D=" + D(), "--start", "C:\\DL", "--free", c.freeOption,
                           "--keys", " AGREE{Enter}{Esc}D:\\TW{F10}"});
        EXPECT_EQ(run.exitCode, 200) << run.out << run.err;
        ExpectOnlyConsoleText(run.screen, {Message(c.k)});
        EXPECT_EQ(run.screen.Attr(24, 79), c.attr);
        EXPECT_EQ(run.screen.cursorRow, 1);
        EXPECT_EQ(run.screen.cursorCol, 0);
        if (c.normalCursor) {
            EXPECT_FALSE(run.screen.cursorHidden);
        }
        EXPECT_EQ(ReadFile(C() + "/DL/TARNWICK.INS"), c.remembered);
        EXPECT_EQ(Names(), std::set<std::string>{"DL"});
        EXPECT_EQ(NamesIn(D() + "/TW"), std::set<std::string>{"TW.EXE"}) << "no test file left";
    }
}

// An upgrade whose backup archive takes the last room: the check after the
// backup stops it before any old program file is deleted, its message over
// the progress page. The archive that the machine's PKZIP.EXE writes takes
// room like any file.
TEST_F(SpaceRun, TheCheckAfterTheBackupStopsTheUpgradeOverTheProgressPage) {
    // The old program's size makes the room left for the release a figure
    // that DOS tells exactly, and the install-directory page's check a tie.
    long size = 1024 + need % 512;
    std::string program = "#!/bin/sh\nexit 0\n";
    twrel::WriteProgram(D() + "/TW/TW.EXE", program + std::string(size - program.size(), '#'));
    WriteFile(D() + "/TW/MAIN.DSI", Noise(4000, 3));
    WriteFile(D() + "/TW/TWEDIT.EXE", std::string("old editor"));

    TwRun run =
        Tw150({"--drive", "D=" + D(), "--start", "C:\\DL", "--free",
               "D=" + std::to_string(need - size), "--keys", " AGREE{Enter}{Esc}D:\\TW{F10}"});
    EXPECT_EQ(run.exitCode, 200) << run.out << run.err;
    EXPECT_TRUE(fs::exists(D() + "/TW/OLD-CFG.ZIP")) << "the backup was made";
    EXPECT_EQ(NamesIn(D() + "/TW"),
              (std::set<std::string>{"TW.EXE", "TWEDIT.EXE", "MAIN.DSI", "OLD-CFG.ZIP"}))
        << "no old program deleted, no release file written";
    const TwScreen& s = run.screen;
    ASSERT_TRUE(s.valid);
    const std::string start = "Insufficient disk space, an additional ";
    EXPECT_EQ(s.Text(0, 0, static_cast<int>(start.size())), start);
    long k = std::atol(s.Text(0, static_cast<int>(start.size()), 6).c_str());
    EXPECT_GE(k, 1);
    EXPECT_EQ(s.Text(0, static_cast<int>(start.size() + std::to_string(k).size()), 15),
              "k is required. ");
    // The page stays under the message, the cursor hidden.
    EXPECT_EQ(s.Text(2, 1, 21), "SOFTWARE INSTALLATION");
    EXPECT_EQ(s.Text(5, 5, 47), "The software is being upgraded to version 1.50.");
    EXPECT_EQ(s.Text(12, 11, 21), "INSTALLATION PROGRESS");
    EXPECT_TRUE(s.cursorHidden);
}

// The old program TW of D:\TW, exporting a configuration of exportBytes.
void OldProgram(const std::string& path, size_t exportBytes) {
    // Shell built-ins only: the DOS PATH is no host path.
    twrel::WriteProgram(path, "#!/bin/sh\nprintf '%" + std::to_string(exportBytes) +
                                  "s' '' > TARNWICK.AUT\nexit 0\n");
}

// The backup archive that cannot fit: the archiver stops at the full disk
// and leaves no archive, and the upgrade goes on as it would on DOS. With
// the old programs' room credited it completes with every release file
// whole and the configuration files in place; without it the check after
// the backup stops it with nothing deleted. Never the old version deleted
// and the new files empty.
TEST_F(SpaceRun, ABackupThatFillsTheDiskStopsAtItsEndAndNoVersionIsLost) {
    const std::string nodelist = Noise(600000, 9); // does not compress
    struct Case {
        const char* name;
        long mailer; // bytes of the old TWMAILER.EXE, credited by the checks
        bool completes;
    } cases[] = {
        {"the old programs make the room", 400000, true},
        {"the export took the last room", need - 150000 + 10000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(D() + "/TW");
        OldProgram(D() + "/TW/TW.EXE", 20000);
        WriteFile(D() + "/TW/NODELIST.AUT", nodelist);
        WriteFile(D() + "/TW/TWMAILER.EXE", std::string(static_cast<size_t>(c.mailer), 'm'));
        TwRun run = Tw150({"--drive", "D=" + D(), "--start", "C:\\DL", "--free", "D=150000",
                           "--keys", " AGREE{Enter}{Esc}D:\\TW{F10}"});
        EXPECT_FALSE(fs::exists(D() + "/TW/OLD-CFG.ZIP")) << "no partial archive";
        if (c.completes) {
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            for (const auto& [name, data] : twrel::ReleaseFiles())
                EXPECT_EQ(ReadFile(D() + "/TW/" + name), data) << name;
            EXPECT_TRUE(ReadFile(D() + "/TW/TWNL.AUT") == nodelist) << "renamed, whole";
            EXPECT_FALSE(fs::exists(D() + "/TW/TWMAILER.EXE"));
        } else {
            EXPECT_EQ(run.exitCode, 200) << run.out << run.err;
            EXPECT_EQ(run.screen.Text(0, 0, 39), "Insufficient disk space, an additional ");
            EXPECT_EQ(
                NamesIn(D() + "/TW"),
                (std::set<std::string>{"TW.EXE", "TWMAILER.EXE", "NODELIST.AUT", "TARNWICK.AUT"}));
            EXPECT_TRUE(ReadFile(D() + "/TW/NODELIST.AUT") == nodelist) << "kept whole";
            EXPECT_EQ(ReadFile(D() + "/TW/TWMAILER.EXE").size(), static_cast<size_t>(c.mailer));
        }
    }
}

// A host program that writes past the room, which a disk would have
// stopped: the run ends with a machine error before anything is deleted,
// instead of reading the room as 0 and crediting the old programs.
TEST_F(SpaceRun, AProgramThatWritesPastTheRoomEndsTheRunWithAMachineError) {
    OldProgram(D() + "/TW/TW.EXE", 400000);
    WriteFile(D() + "/TW/TWMAILER.EXE", std::string(400000, 'm'));
    TwRun run = Tw150({"--drive", "D=" + D(), "--start", "C:\\DL", "--free", "D=150000", "--keys",
                       " AGREE{Enter}{Esc}D:\\TW{F10}"});
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("wrote past the room of drive D"), std::string::npos) << run.err;
    // The journal says that this run stopped before any program file
    // changed (during the export): the next one takes it away and exports
    // again.
    EXPECT_EQ(NamesIn(D() + "/TW"),
              (std::set<std::string>{"TW.EXE", "TWMAILER.EXE", "TARNWICK.AUT", "TW150JF.LCK"}));
    EXPECT_EQ(ReadFile(D() + "/TW/TWMAILER.EXE"), std::string(400000, 'm'));
}

// The room counted in whole clusters after the backup: 32 KB clusters, so
// that the release's bytes pass the byte checks with room to spare while
// its files, each in clusters of its own, do not fit. Refused with the old
// version as it was; with clusters for every file and TARNWICK.INS (and the
// one that a new directory took when it was made), the installation
// completes.
class ClusterRun : public SpaceRun {
  protected:
    static constexpr long Cluster = 32768;
    // The clusters the release files take, with one for TARNWICK.INS.
    static long ReleaseClusters() {
        long n = 1;
        for (const auto& f : twrel::ReleaseFiles())
            n += (static_cast<long>(f.second.size()) + Cluster - 1) / Cluster;
        return n;
    }
    TwRun Run(long room) {
        return Tw150({"--drive", "D=" + D(), "--start", "C:\\DL", "--free",
                      "D=" + std::to_string(room), "--cluster", "D=" + std::to_string(Cluster),
                      "--keys", " AGREE{Enter}{Esc}D:\\TW{F10}"});
    }
    void ExpectRelease() {
        for (const auto& [name, data] : twrel::ReleaseFiles())
            EXPECT_EQ(ReadFile(D() + "/TW/" + name), data) << name;
        EXPECT_EQ(ReadFile(D() + "/TW/TARNWICK.INS"), "C:\\DL\r\nD:\\TW\r\n");
    }
};

TEST_F(ClusterRun, AnUpgradeWhoseBytesPassButWhoseClustersDoNotIsRefused) {
    // The old version: its program and a numbered file, a cluster each,
    // which the clean-up would give back.
    const long credit = 2;
    // The export and the backup archive take a cluster each.
    const long tie = (ReleaseClusters() - credit + 2) * Cluster;
    ASSERT_GT(10 * Cluster, need) << "the byte checks pass with 10 clusters free";
    struct Case {
        long room;
        long shortK; // 0: completes
    } cases[] = {
        {12 * Cluster, (ReleaseClusters() - 10 - credit) * Cluster / 1024},
        {tie - 1, Cluster / 1024},
        {tie, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.room);
        fs::remove_all(D() + "/TW");
        OldProgram(D() + "/TW/TW.EXE", 100);
        WriteFile(D() + "/TW/TW01.140", std::string("old numbered file"));
        WriteFile(D() + "/TW/MAIN.DSI", std::string("dial script"));
        TwRun run = Run(c.room);
        if (!c.shortK) {
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            ExpectRelease();
            EXPECT_FALSE(fs::exists(D() + "/TW/TW01.140"));
            continue;
        }
        EXPECT_EQ(run.exitCode, 200) << run.out << run.err;
        EXPECT_EQ(run.screen.Text(0, 0, 57),
                  Message(c.shortK) + std::string(57 - Message(c.shortK).size(), ' '))
            << "over the progress page";
        EXPECT_EQ(run.screen.Text(5, 5, 47), "The software is being upgraded to version 1.50.");
        EXPECT_EQ(NamesIn(D() + "/TW"), (std::set<std::string>{"TW.EXE", "TW01.140", "MAIN.DSI",
                                                               "TARNWICK.AUT", "OLD-CFG.ZIP"}));
        EXPECT_EQ(ReadFile(D() + "/TW/TW01.140"), "old numbered file");
    }
}

TEST_F(ClusterRun, AFreshInstallationThatFitsInClustersExactlyCompletes) {
    // The new directory D:\TW takes a cluster when it is made; its 22
    // entries fit in it.
    const long exact = (ReleaseClusters() + 1) * Cluster;
    ASSERT_GT(exact - Cluster, need) << "the byte check passes";
    TwRun run = Run(exact - 1);
    EXPECT_EQ(run.exitCode, 200) << run.out << run.err;
    EXPECT_EQ(run.screen.Text(0, 0, 56), Message(Cluster / 1024) + " ");
    EXPECT_EQ(NamesIn(D() + "/TW"), std::set<std::string>{}) << "nothing written";
    fs::remove_all(D() + "/TW");
    run = Run(exact);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    ExpectRelease();
}

// An upgrade over TW.EXE and TARNWICK.INS on 64 KB clusters: TARNWICK.INS
// is written over in place and takes no new cluster, so the upgrade needs a
// cluster for each non-empty release file and for the export and the
// backup, less the one of TW.EXE that the clean-up gives back. With exactly
// that many free it completes; with one fewer it is refused.
TEST_F(SpaceRun, AnUpgradeOverTarnwickInsCountsItsClusterOnlyWhenItIsNew) {
    constexpr long Cluster = 65536;
    long files = 0;
    for (const auto& f : twrel::ReleaseFiles())
        files += (static_cast<long>(f.second.size()) + Cluster - 1) / Cluster;
    ASSERT_EQ(files, 18);
    const long exact = files + 2 - 1;
    for (long clusters : {exact, exact - 1}) {
        SCOPED_TRACE(clusters);
        fs::remove_all(D() + "/TW");
        OldProgram(D() + "/TW/TW.EXE", 100);
        WriteFile(D() + "/TW/TARNWICK.INS", std::string("C:\\DL\r\nD:\\TW\r\n"));
        TwRun run =
            Tw150({"--drive", "D=" + D(), "--start", "C:\\DL", "--free",
                   "D=" + std::to_string(clusters * Cluster), "--cluster",
                   "D=" + std::to_string(Cluster), "--keys", " AGREE{Enter}{Esc}D:\\TW{F10}"});
        if (clusters == exact) {
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            for (const auto& [name, data] : twrel::ReleaseFiles())
                EXPECT_EQ(ReadFile(D() + "/TW/" + name), data) << name;
            EXPECT_EQ(ReadFile(D() + "/TW/TARNWICK.INS"), "C:\\DL\r\nD:\\TW\r\n");
        } else {
            EXPECT_EQ(run.exitCode, 200) << run.out << run.err;
            EXPECT_EQ(run.screen.Text(0, 0, 57),
                      Message(64) + std::string(57 - Message(64).size(), ' '));
            EXPECT_TRUE(fs::exists(D() + "/TW/TW.EXE")) << "the old version stays";
        }
    }
}

} // namespace
