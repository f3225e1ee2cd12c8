// Upgrades whose old TW.EXE misbehaves in DOSBox (HOSTILE.EXE, told what to
// do by ACT): it changes the release image after the checks, fills its own
// drive Y: or the sandbox's temporary space, reboots or halts the machine.
// The image is read-only to it; a full place or a reboot ends the run with
// a machine error that names the child before anything of the old
// installation is deleted; a halt is a hang, stopped at the time limit.
#include <sys/stat.h>

#include <string>

#include "platform/host/programs/dosbox.h"
#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

constexpr const char* IntoTw = " AGREE{Enter}{Esc}C:\\TW{F10}";

class HostileChild : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        if (host::DosEngineBinary().empty())
            GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh installs it)";
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
        image = ReadFile(C() + "/DL/TW-150.EXE");
        hostile = ReadFile(std::string(TW_DOS_PROGRAMS) + "/HOSTILE.EXE");
        ASSERT_FALSE(hostile.empty());
        tmp = dir + "/tmp";
        fs::create_directories(tmp);
    }
    void OldInstallation() {
        fs::remove_all(C() + "/TW");
        fs::create_directories(C() + "/TW");
        WriteFile(C() + "/TW/TW.EXE", hostile);
        WriteFile(C() + "/TW/MAIN.DSI", "dial script");
        WriteFile(C() + "/TW/TWQUEUE.001", "queued mail");
    }
    TwRun Upgrade(const std::string& act, bool keep = false) {
        TwRunOptions options;
        options.env = {"TMPDIR=" + tmp};
        if (keep) options.env.push_back("TW_DOSBOX_KEEP=1");
        return Tw150({"--start", "C:\\DL", "--env", "ACT=" + act, "--dos-time-limit", "20",
                      "--keys", IntoTw},
                     options);
    }
    // The old installation is as it was: nothing deleted, nothing written.
    void ExpectOldInstallation() {
        EXPECT_EQ(ReadFile(C() + "/TW/TW.EXE"), hostile);
        EXPECT_EQ(ReadFile(C() + "/TW/MAIN.DSI"), "dial script");
        EXPECT_EQ(ReadFile(C() + "/TW/TWQUEUE.001"), "queued mail");
        EXPECT_FALSE(fs::exists(C() + "/TW/README.TXT"));
    }
    // The largest regular file below the kept private directories.
    uintmax_t LargestKept() const {
        uintmax_t most = 0;
        for (auto& e : fs::recursive_directory_iterator(tmp))
            if (e.is_regular_file() && !e.is_symlink()) most = std::max(most, e.file_size());
        return most;
    }
    std::string image, hostile, tmp;
};

// The image overwritten, cut short or deleted by the child: under the
// sandbox it cannot, and the upgrade installs the verified bytes.
TEST_F(HostileChild, TheReleaseImageIsReadOnlyToTheChild) {
    if (!host::DosSandboxWorks()) GTEST_SKIP() << "bubblewrap cannot run here";
    for (const char* act : {"WC:\\DL\\TW-150.EXE", "TC:\\DL\\TW-150.EXE", "DC:\\DL\\TW-150.EXE"}) {
        SCOPED_TRACE(act);
        OldInstallation();
        TwRun run = Upgrade(act);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(ReadFile(C() + "/DL/TW-150.EXE") == image) << "the child changed the image";
        for (const auto& [name, data] : twrel::ReleaseFiles())
            EXPECT_EQ(ReadFile(C() + "/TW/" + name), data) << name;
    }
}

// A child that fills its own drive Y:, or the sandbox's /tmp through a link
// planted on C:, is stopped at the cap with a machine error that names it
// and the place, and the old installation stays.
TEST_F(HostileChild, AChildThatFillsItsOwnPlacesIsStoppedAtTheCap) {
    struct Case {
        const char* act;
        const char* says;
        bool needsSandbox;
    } cases[] = {
        {"FY:\\BIG", "TW.EXE (C:\\TW\\TW.EXE) filled its drive Y: (the run's own", false},
        {"FC:\\TW\\TMPLINK\\BIG", "TW.EXE (C:\\TW\\TW.EXE) filled the sandbox's temporary space",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.act);
        if (c.needsSandbox && !host::DosSandboxWorks()) continue;
        OldInstallation();
        // The link only where the child writes through it: without the
        // sandbox, a link out of the drive keeps the child from starting.
        if (c.needsSandbox) fs::create_directory_symlink("/tmp", C() + "/TW/TMPLINK");
        fs::remove_all(tmp);
        fs::create_directories(tmp);
        TwRun run = Upgrade(c.act, true);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("before the installer deletes or writes anything more"),
                  std::string::npos)
            << run.err;
        fs::remove(C() + "/TW/TMPLINK");
        ExpectOldInstallation();
        uintmax_t peak = LargestKept();
        EXPECT_GE(peak, host::OwnDriveCap) << "it was stopped before the cap";
        EXPECT_LT(peak, 32u << 20) << "past 32 MiB";
        std::printf("%s: stopped at %ju bytes (cap %ju)\n", c.act, peak,
                    static_cast<uintmax_t>(host::OwnDriveCap));
    }
}

// A reboot (a far jump to FFFF:0000, INT 19h) is a machine error that says
// so; a halt with interrupts off is a hang, stopped at the time limit.
TEST_F(HostileChild, ARebootIsAMachineErrorAndAHaltAHang) {
    for (const char* act : {"R", "I"}) {
        SCOPED_TRACE(act);
        OldInstallation();
        TwRun run = Upgrade(act);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("tw-150: TW.EXE (C:\\TW\\TW.EXE) rebooted the machine"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.console.find("Bad command"), std::string::npos) << run.console;
        ExpectOldInstallation();
    }
    OldInstallation();
    TwRunOptions options;
    options.env = {"TMPDIR=" + tmp};
    TwRun halted =
        Tw150({"--start", "C:\\DL", "--env", "ACT=H", "--dos-time-limit", "2", "--keys", IntoTw},
              options);
    EXPECT_EQ(halted.exitCode, 0) << halted.err;
    EXPECT_NE(halted.console.find("TW.EXE was stopped: still running after 2 s"), std::string::npos)
        << halted.console;
}

} // namespace
