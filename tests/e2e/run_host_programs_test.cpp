// No file of a mapped drive runs on the host: an upgrade over an old
// installation whose TW, PKZIP or COMSPEC program is a #! script or an ELF
// program, with the execute bit or without, runs it as DOS would (a bad
// DOS program in DOSBox, or "Bad command or file name"), never as a host
// program. Each planted program, run on the host, would create HOST-RAN
// outside drive C:.
#include <sys/stat.h>

#include <string>

#include "platform/host/programs/dosbox.h"
#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

constexpr const char* IntoTw = " AGREE{Enter}{Esc}C:\\TW{F10}";

class HostPrograms : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
    }
    // An old installation in C:\TW; its TW.EXE no program at all unless a
    // case plants one under that name.
    void OldInstallation(bool withTw) {
        fs::remove_all(C() + "/TW");
        fs::create_directories(C() + "/TW");
        WriteFile(C() + "/TW/TW.CFG", "old configuration");
        WriteFile(C() + "/TW/MAIN.DSI", "dial script");
        if (withTw) WriteFile(C() + "/TW/TW.EXE", "old program");
    }
    std::string Marker() const { return dir + "/HOST-RAN"; }
};

TEST_F(HostPrograms, NoPlantedProgramRunsOnTheHostWhateverItsNameOrModeBits) {
    const std::string script = "#!/bin/sh\n: > '" + dir + "/HOST-RAN'\n";
    const std::string elf = ReadFile(TW_HOSTMARK);
    ASSERT_EQ(elf.compare(0, 4,
                          "\x7F"
                          "ELF"),
              0);
    struct Place {
        const char* name; // below C:\TW
        bool comspec;     // named by COMSPEC rather than found by the interpreter
    } places[] = {
        {"TW.EXE", false},    {"TW.COM", false},   {"tw.exe", false},
        {"PKZIP.EXE", false}, {"SHELL.COM", true},
    };
    bool engine = !host::DosEngineBinary().empty();
    for (const Place& p : places) {
        for (const std::string* bytes : {&script, &elf}) {
            for (mode_t mode : {0755, 0644}) {
                SCOPED_TRACE(std::string(p.name) + (bytes == &elf ? " ELF" : " script") +
                             (mode == 0755 ? " +x" : " -x"));
                std::string upper = p.name;
                for (char& c : upper) c = static_cast<char>(std::toupper(c));
                OldInstallation(upper != "TW.EXE");
                std::string path = C() + "/TW/" + p.name;
                WriteFile(path, *bytes);
                chmod(path.c_str(), mode);
                std::vector<std::string> args = {"--start", "C:\\DL", "--dos-time-limit",
                                                 "2",       "--keys", IntoTw};
                if (p.comspec) args.insert(args.end(), {"--env", "COMSPEC=C:\\TW\\SHELL.COM"});
                TwRun run = Tw150(args);
                EXPECT_FALSE(run.timedOut);
                EXPECT_FALSE(fs::exists(Marker())) << "it ran on the host\n" << run.err;
                // A file named .EXE without an MZ header is no program; one
                // named .COM is a .COM image, a bad one, for DOSBox.
                bool com = upper.size() > 4 && upper.substr(upper.size() - 4) == ".COM";
                if (!com || !engine) {
                    EXPECT_EQ(run.exitCode, 0) << run.err;
                    if (!p.comspec) {
                        EXPECT_NE(run.console.find("Bad command or file name"), std::string::npos)
                            << run.console;
                    }
                }
                fs::remove(Marker());
            }
        }
    }
}

// The tests' own switch is the only way a host program runs, and it says
// so in its name.
TEST_F(HostPrograms, RunOnlyWithTheTestsOwnSwitch) {
    OldInstallation(false);
    twrel::WriteProgram(C() + "/TW/TW.EXE", "#!/bin/sh\n: > '" + Marker() + "'\n");
    TwRun run = Tw150({"--test-host-programs", "--start", "C:\\DL", "--keys", IntoTw});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(Marker()));
}

} // namespace
