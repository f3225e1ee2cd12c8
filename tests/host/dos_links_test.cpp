// Writes never follow links: a file created or opened for writing under a
// name that is a symbolic link (into the drive or out of it) or a file with
// another hard link leaves what that link leads to as it was, also when a
// second process swaps the name for a link while the machine writes. The
// archiver packs no link's contents and says which names it left out.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/dos_helpers.h"
#include "host/exec_support.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/exec.h"
#include "platform/host/programs/pkzip.h"
#include "support/files.h"

namespace {

namespace stdfs = std::filesystem;

class DosLinks : public ExecTest {
  protected:
    void SetUp() override {
        ExecTest::SetUp();
        outside = root + "-outside";
        stdfs::create_directories(outside);
        std::ofstream(outside + "/SECRET") << "secret";
        stdfs::create_directories(root + "/TW");
        stdfs::create_directories(root + "/USER");
        WriteHostFile("USER/NOTES.TXT", "the user's notes");
        ASSERT_EQ(Int21ChangeDir("\\TW"), 0);
    }
    void TearDown() override {
        stdfs::remove_all(outside);
        ExecTest::TearDown();
    }
    std::string Secret() const { return twtest::ReadFile(outside + "/SECRET"); }
    bool IsLink(const std::string& rel) const {
        struct stat st;
        return lstat(HostFile(rel).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    // Standard output of a host command.
    static std::string Run(const std::string& command) {
        std::string out;
        FILE* p = popen(command.c_str(), "r");
        char buf[512];
        for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        if (p) pclose(p);
        return out;
    }
    std::string outside;
};

enum class Plant { InDriveLink, OutwardLink, HardLinkOutside };

TEST_F(DosLinks, CreateAndWriteLeaveWhatALinkLeadsTo) {
    struct Case {
        Plant plant;
        int16_t create; // what the create gives: a handle (> 0) or the DOS error
    } cases[] = {
        {Plant::InDriveLink, 1},
        {Plant::OutwardLink, -DosErrAccessDenied}, // DOS does not see it; it keeps the name
        {Plant::HardLinkOutside, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.plant));
        stdfs::remove(HostFile("TW/README.TXT"));
        std::string target;
        switch (c.plant) {
        case Plant::InDriveLink:
            stdfs::create_symlink("../USER/NOTES.TXT", HostFile("TW/README.TXT"));
            break;
        case Plant::OutwardLink:
            stdfs::create_symlink(outside + "/SECRET", HostFile("TW/README.TXT"));
            break;
        case Plant::HardLinkOutside:
            stdfs::create_hard_link(outside + "/SECRET", HostFile("TW/README.TXT"));
            break;
        }
        int16_t h = DosPut("README.TXT", "release bytes");
        if (c.create > 0) {
            EXPECT_GT(h, 0);
            EXPECT_EQ(ReadHostFile("TW/README.TXT"), "release bytes");
            EXPECT_FALSE(IsLink("TW/README.TXT"));
        } else {
            EXPECT_EQ(h, c.create);
        }
        // Opened for writing (as the time stamp is set): the same.
        int16_t w = Int21Open("README.TXT", DosOpenReadWrite);
        if (w >= 0) {
            Int21Write(w, "X", 1);
            Int21Close(w);
        }
        EXPECT_EQ(Secret(), "secret");
        EXPECT_EQ(ReadHostFile("USER/NOTES.TXT"), "the user's notes");
    }
}

TEST_F(DosLinks, AHardLinkOpenedForWritingIsCopiedFirst) {
    stdfs::create_hard_link(outside + "/SECRET", HostFile("TW/TARNWICK.INS"));
    int16_t h = Int21Open("TARNWICK.INS", DosOpenWriteOnly);
    ASSERT_GE(h, 0);
    EXPECT_EQ(Int21Write(h, "NEW", 3), 3);
    Int21Close(h);
    EXPECT_EQ(ReadHostFile("TW/TARNWICK.INS"), "NEWret");
    EXPECT_EQ(Secret(), "secret");
}

// A second process swaps the name between a file of its own and a link out
// of the drive, as fast as it can, while the machine creates and writes the
// name 40 times: the outside file never changes.
TEST_F(DosLinks, ANameSwappedForALinkMeanwhileNeverTakesTheWriteOutside) {
    std::string name = HostFile("TW/README.TXT");
    pid_t swapper = fork();
    if (swapper == 0) {
        std::string file = name + ".f", link = name + ".l";
        for (;;) {
            std::ofstream(file) << "plain";
            rename(file.c_str(), name.c_str());
            symlink((outside + "/SECRET").c_str(), link.c_str());
            rename(link.c_str(), name.c_str());
        }
    }
    ASSERT_GT(swapper, 0);
    int written = 0;
    for (int round = 0; round < 40; ++round) {
        usleep(2000);
        written += DosPut("README.TXT", "release bytes " + std::to_string(round)) > 0;
        int16_t h = Int21Open("README.TXT", DosOpenReadWrite);
        if (h >= 0) {
            Int21Write(h, "Y", 1);
            Int21Close(h);
        }
    }
    kill(swapper, SIGKILL);
    waitpid(swapper, nullptr, 0);
    EXPECT_EQ(Secret(), "secret");
    EXPECT_GT(written, 0) << "no create got through at all";
    std::printf("%d of 40 creates got through while the name was swapped\n", written);
}

TEST_F(DosLinks, TheArchiverPacksNoLinkAndSaysWhichItLeftOut) {
    WriteHostFile("TW/TARNWICK.AUT", "exported");
    WriteHostFile("TW/MAIN.DSI", "dial");
    stdfs::create_symlink("../USER/NOTES.TXT", HostFile("TW/INSIDE.AUT"));
    stdfs::create_hard_link(outside + "/SECRET", HostFile("TW/SECRET.AUT"));
    stdfs::create_hard_link(HostFile("TW/MAIN.DSI"), HostFile("TW/BOTH.DSI")); // both names here
    host::TakeArchiverNotes();
    EXPECT_EQ(Shell("PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL"), 0);
    EXPECT_EQ(host::LastExitCode(), 0);
    std::string list = Run("unzip -Z1 '" + HostFile("TW/OLD-CFG.ZIP") + "'");
    EXPECT_EQ(list, "TARNWICK.AUT\nBOTH.DSI\nMAIN.DSI\n");
    std::vector<std::string> notes = host::TakeArchiverNotes();
    EXPECT_EQ(notes, (std::vector<std::string>{
                         "PKZIP left C:\\TW\\INSIDE.AUT out of OLD-CFG.ZIP: a symbolic link",
                         "PKZIP left C:\\TW\\SECRET.AUT out of OLD-CFG.ZIP: a hard link of a file "
                         "with a name outside its directory"}));
    std::string all = Run("unzip -p '" + HostFile("TW/OLD-CFG.ZIP") + "'");
    EXPECT_EQ(all.find("secret"), std::string::npos);
    EXPECT_EQ(all.find("notes"), std::string::npos);
}

// Where the kernel lacks openat2 (ENOSYS, injected by strace), the
// machine walks the path with O_NOFOLLOW opens: the same tests hold.
TEST(DosLinksWithoutOpenat2, TheWalkOfNoFollowOpensHoldsTheSame) {
    if (system("strace -V >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace is not installed (scripts/deps.sh installs it)";
    std::string self = stdfs::read_symlink("/proc/self/exe").string();
    std::string log = ::testing::TempDir() + "/tw-openat2-strace.txt";
    // LeakSanitizer cannot run under ptrace: the leak check is off there.
    std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
                          "strace -f -qq -e trace=openat2 -e inject=openat2:error=ENOSYS -o '" +
                          log + "' '" + self + "' --gtest_filter='DosLinks.*' >/dev/null 2>&1";
    EXPECT_EQ(system(command.c_str()), 0) << "the link tests fail without openat2";
    std::string trace = twtest::ReadFile(log);
    EXPECT_NE(trace.find("ENOSYS (Function not implemented) (INJECTED)"), std::string::npos)
        << "openat2 was never asked";
    std::remove(log.c_str());
}

} // namespace
