// Whole runs over installations whose names are links: a release file is
// never written through a symbolic link (into the drive or out of it) or a
// hard link to a file outside, also while a second process swaps the name
// for a link; the backup packs no link's contents and says what it left
// out, on standard error and in the log.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

constexpr const char* IntoTw = " AGREE{Enter}{Esc}C:\\TW{F10}";

class LinkRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
        outside = dir + "/outside";
        fs::create_directories(outside);
        WriteFile(outside + "/SECRET", "secret");
        fs::create_directories(C() + "/USER");
        WriteFile(C() + "/USER/NOTES.TXT", "the user's notes");
        name = twrel::ReleaseFiles()[1].first;
        data = twrel::ReleaseFiles()[1].second;
    }
    std::string outside, name, data;
};

TEST_F(LinkRun, AReleaseFileIsNeverWrittenThroughALink) {
    enum Plant { InDrive, Outward, HardOutside };
    for (Plant p : {InDrive, Outward, HardOutside}) {
        SCOPED_TRACE(p);
        fs::remove_all(C() + "/TW");
        fs::create_directories(C() + "/TW");
        std::string at = C() + "/TW/" + name;
        if (p == InDrive) fs::create_symlink("../USER/NOTES.TXT", at);
        if (p == Outward) fs::create_symlink(outside + "/SECRET", at);
        if (p == HardOutside) fs::create_hard_link(outside + "/SECRET", at);
        TwRun run = Tw150({"--start", "C:\\DL", "--keys", IntoTw});
        EXPECT_EQ(ReadFile(outside + "/SECRET"), "secret") << run.err;
        EXPECT_EQ(ReadFile(C() + "/USER/NOTES.TXT"), "the user's notes");
        if (p != Outward) {
            EXPECT_EQ(run.exitCode, 0) << run.err;
            EXPECT_FALSE(fs::is_symlink(at));
            EXPECT_TRUE(ReadFile(at) == data);
        }
    }
}

// A second process swaps the release name between a file of its own and a
// link out of the drive while 40 installations run: the outside file stays.
TEST_F(LinkRun, ANameSwappedForALinkDuringTheRunNeverTakesTheWriteOutside) {
    fs::create_directories(C() + "/TW");
    std::string at = C() + "/TW/" + name;
    pid_t swapper = fork();
    if (swapper == 0) {
        std::string file = at + ".f", link = at + ".l";
        for (;;) {
            FILE* f = std::fopen(file.c_str(), "wb");
            if (f) std::fclose(f);
            rename(file.c_str(), at.c_str());
            symlink((outside + "/SECRET").c_str(), link.c_str());
            rename(link.c_str(), at.c_str());
        }
    }
    ASSERT_GT(swapper, 0);
    int complete = 0;
    for (int round = 0; round < 40; ++round) {
        TwRun run = Tw150({"--start", "C:\\DL", "--keys", " AGREE{Enter}{Esc}{Del*56}C:\\TW{F10}"});
        complete += run.exitCode == 0;
        ASSERT_EQ(ReadFile(outside + "/SECRET"), "secret") << "round " << round << "\n" << run.err;
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    std::printf("%d of 40 runs completed while the name was swapped\n", complete);
}

TEST_F(LinkRun, TheBackupPacksNoLinkAndSaysWhichItLeftOut) {
    fs::create_directories(C() + "/TW");
    WriteFile(C() + "/TW/TW.EXE", "old program"); // an upgrade; no DOS program, no export
    WriteFile(C() + "/TW/OWN.AUT", "own configuration");
    fs::create_hard_link(outside + "/SECRET", C() + "/TW/SECRET.AUT");
    fs::create_symlink("../USER/NOTES.TXT", C() + "/TW/NOTES.AUT");
    std::string log = dir + "/run.log";
    TwRun run = Tw150({"--start", "C:\\DL", "--log", log, "--keys", IntoTw});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("tw-150: PKZIP left C:\\TW\\SECRET.AUT out of OLD-CFG.ZIP: a hard link "
                           "of a file with a name outside its directory"),
              std::string::npos)
        << run.err;
    EXPECT_NE(
        run.err.find("tw-150: PKZIP left C:\\TW\\NOTES.AUT out of OLD-CFG.ZIP: a symbolic link"),
        std::string::npos)
        << run.err;
    std::string logged = ReadFile(log);
    EXPECT_NE(logged.find("not archived C:\\TW\\SECRET.AUT (a hard link"), std::string::npos)
        << logged;
    std::string zip = ReadFile(C() + "/TW/OLD-CFG.ZIP");
    EXPECT_NE(zip.find("OWN.AUT"), std::string::npos);
    EXPECT_EQ(zip.find("SECRET"), std::string::npos);
    EXPECT_EQ(zip.find("NOTES"), std::string::npos);
}

} // namespace
