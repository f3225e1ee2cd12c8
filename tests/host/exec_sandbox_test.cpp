// DOS children in DOSBox are confined: a table of what a child (or what it
// is given) might do to reach past the mapped drives or their room, run on
// the real DOSBox in the sandbox and without it. Every case checks that
// nothing outside the mapped drives changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "host/exec_support.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/exec.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every file below a directory with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (auto& e : fs::recursive_directory_iterator(dir))
        files[e.path().string()] = e.is_regular_file() ? ReadAll(e.path().string()) : "<dir>";
    return files;
}

struct SandboxCase {
    const char* name;
    // DOSBox in the sandbox, without it, or as this machine has it (for
    // what does not depend on the sandbox).
    enum Mode { Sandboxed, Unconfined, AsHere } mode;
    std::function<void(class SandboxTest&)> run;
};

void PrintTo(const SandboxCase& c, std::ostream* os) {
    *os << c.name
        << (c.mode == SandboxCase::Sandboxed    ? " in the sandbox"
            : c.mode == SandboxCase::Unconfined ? " without the sandbox"
                                                : "");
}

class SandboxTest : public ExecTest, public ::testing::WithParamInterface<SandboxCase> {
  public:
    using ExecTest::Exec;
    using ExecTest::Put;
    using ExecTest::Row;
    using ExecTest::Shell;
    using MachineTest::HostFile;
    using MachineTest::HostFileExists;
    using MachineTest::ReadHostFile;
    using MachineTest::WriteHostFile;
    void SetUp() override {
        ExecTest::SetUp();
        if (host::DosEngineBinary().empty())
            GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh installs it)";
        if (GetParam().mode == SandboxCase::Sandboxed && !host::DosSandboxWorks())
            GTEST_SKIP() << "bubblewrap cannot run here";
        if (GetParam().mode == SandboxCase::Unconfined) host::SetDosSandbox("");
        outside = root + "-outside";
        fs::create_directories(outside + "/dir");
        std::ofstream(outside + "/victim.txt") << "the user's own file\n";
        std::ofstream(outside + "/dir/kept.txt") << "kept\n";
        d = root + "-d";
        fs::create_directories(d);
        std::string error;
        ASSERT_TRUE(host::MapDrive('D', d, &error)) << error;
        before = Snapshot(outside);
    }
    void TearDown() override {
        if (!outside.empty()) {
            EXPECT_EQ(Snapshot(outside), before) << "a file outside the drives changed";
            fs::remove_all(outside);
        }
        if (!d.empty()) fs::remove_all(d);
        ExecTest::TearDown();
    }
    // Runs a command line and gives the machine error it ended with ("" for
    // none).
    std::string ShellError(const std::string& line) {
        try {
            Shell(line);
        } catch (const host::MachineError& e) {
            return e.what();
        }
        return "";
    }
    // Runs a DOS program with a tail as it is (no interpreter between),
    // its standard output into a file on D:; the output.
    std::string RunTail(const std::string& program, const std::string& tail) {
        int16_t h = Int21Create("D:\\OUT.TXT", 0);
        EXPECT_GE(h, 0);
        host::ProgramIo io;
        io.out.kind = host::StdOut::File;
        io.out.handle = h;
        EXPECT_EQ(host::RunProgramFile(program, tail, io, 0), host::RunResult::Ran);
        Int21Close(h);
        return ReadAll(d + "/OUT.TXT");
    }
    bool Confined() const { return host::DosSandboxWorks(); }
    std::string outside, d;
    std::map<std::string, std::string> before;
};

TEST_P(SandboxTest, NothingOutsideTheDrivesChanges) {
    GetParam().run(*this);
}

// A link out of the drive as the file the old program exports into.
void LinkAsExportFile(SandboxTest& t) {
    t.Put("TW/TW.EXE", "CALLREC.EXE");
    fs::create_symlink(t.outside + "/victim.txt", t.HostFile("TW/TARNWICK.AUT"));
    ASSERT_EQ(Int21ChangeDir("C:\\TW"), 0);
    std::string error = t.ShellError("TW EXPORT TARNWICK.AUT >NUL");
    if (t.Confined()) {
        EXPECT_EQ(error, "");
    } else {
        EXPECT_NE(error.find("TW.EXE (C:\\TW\\TW.EXE) was not started in DOSBox: "
                             "C:\\TW\\TARNWICK.AUT"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("symbolic link that leads out of drive C:"), std::string::npos);
    }
}

// A link to a directory outside, written through.
void LinkToDirectory(SandboxTest& t) {
    t.Put("FLOOD.COM", "FLOOD.COM");
    fs::create_directory_symlink(t.outside + "/dir", t.HostFile("DATA"));
    std::string error = t.ShellError("FLOOD 1 C:\\DATA\\NEW.TXT");
    EXPECT_EQ(error.empty(), t.Confined()) << error;
    EXPECT_FALSE(fs::exists(t.outside + "/dir/NEW.TXT"));
}

// The child runs DOSBox's MOUNT (from a batch file and directly) to reach
// a host directory, and writes through the drive it would have made.
void MountAndWrite(SandboxTest& t) {
    t.Put("SHELLC.COM", "SHELLC.COM");
    t.WriteHostFile("PWN.BAT", "mount e " + t.outside + "\r\necho pwned >E:\\PWN.TXT\r\n" +
                                   "Z:\\MOUNT.COM f " + t.outside + "\r\n" +
                                   "echo pwned >F:\\PWN.TXT\r\necho done >C:\\DONE.TXT\r\n");
    EXPECT_EQ(t.ShellError("SHELLC C:\\PWN.BAT"), "");
    EXPECT_EQ(t.ReadHostFile("DONE.TXT"), "done\r\n") << "the batch file ran to its end";
    EXPECT_FALSE(fs::exists(t.outside + "/PWN.TXT"));
}

// A child that writes past the room: it is stopped while it writes, and
// the run ends with a machine error naming the child, the drive and the
// overdraft.
void PastTheRoom(SandboxTest& t) {
    t.Put("FLOOD.COM", "FLOOD.COM");
    host::SetFreeLimit('C', 100000);
    std::string error = t.ShellError("FLOOD 2000 BIG.TXT"); // 64,000,000 bytes
    uint64_t written = fs::file_size(t.HostFile("BIG.TXT"));
    EXPECT_LT(written, 64000000u) << "stopped before it was done";
    EXPECT_EQ(error, "FLOOD.COM (C:\\FLOOD.COM) wrote past the room of drive C: by " +
                         std::to_string(written - 100000) +
                         " bytes, which DOS would have refused as a full disk; the run ends here, "
                         "before the installer deletes or writes anything more");
    DosFreeSpace fs{};
    Int21FreeSpace(3, &fs);
    EXPECT_EQ(fs.freeClusters, 0u);
}

// The machine's own archiver past the room: it stops at the full disk or
// the run ends with the machine error; the drive is never left overdrawn
// without one.
void PkzipPastTheRoom(SandboxTest& t) {
    std::string noise(300000, '\0');
    uint32_t x = 12345;
    for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
    t.WriteHostFile("DATA/A.DAT", noise);
    host::SetFreeLimit('C', 50000);
    ASSERT_EQ(Int21ChangeDir("C:\\DATA"), 0);
    std::string error = t.ShellError("PKZIP C:\\OUT.ZIP A.DAT");
    if (error.empty()) {
        EXPECT_EQ(host::DriveOverdraft('C'), 0);
        EXPECT_NE(host::LastExitCode(), 0) << "a full disk is no success";
    } else {
        EXPECT_NE(error.find("PKZIP.EXE (Z:\\PKZIP.EXE) wrote past the room of drive C:"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find("drive C:"), std::string::npos) << error;
    }
}

// Environment values with the interpreter's special characters reach the
// child as they are, and none of them acts.
void EnvironmentAsItIs(SandboxTest& t) {
    t.Put("ENV.COM", "ENV.COM");
    host::SetEnv("AA", "x>C:\\INJ.TXT");
    host::SetEnv("BB", "a|b <c %PATH% \"q\"");
    host::SetEnv("CC", "100%");
    EXPECT_EQ(t.ShellError("ENV >D:\\ENV.TXT"), "");
    std::string env = ReadAll(t.d + "/ENV.TXT");
    EXPECT_NE(env.find("AA=x>C:\\INJ.TXT\r\n"), std::string::npos) << env;
    EXPECT_NE(env.find("BB=a|b <c %PATH% \"q\"\r\n"), std::string::npos) << env;
    EXPECT_NE(env.find("CC=100%\r\n"), std::string::npos) << env;
    EXPECT_FALSE(t.HostFileExists("INJ.TXT"));
}

// A value or name DOS cannot hold is refused before DOSBox starts.
void EnvironmentLineEnd(SandboxTest& t) {
    t.Put("ENV.COM", "ENV.COM");
    for (auto [name, value, what] :
         {std::tuple{"AA", "x\r\necho pwned >C:\\INJ.TXT", "AA's value holds a CR"},
          std::tuple{"B\nB", "1", "B\nB's name holds an LF"}}) {
        host::ResetProcess();
        host::SetEnv(name, value);
        std::string error = t.ShellError("ENV >D:\\ENV.TXT");
        EXPECT_NE(error.find(std::string("the environment variable ") + what +
                             ", which a DOS environment string cannot hold"),
                  std::string::npos)
            << error;
    }
    EXPECT_FALSE(t.HostFileExists("INJ.TXT"));
    EXPECT_FALSE(fs::exists(t.d + "/ENV.TXT") && !ReadAll(t.d + "/ENV.TXT").empty());
}

// A tail with redirections, pipes, percent signs, quotes and line ends
// reaches the child byte for byte; one longer than DOS holds is refused.
void TailAsItIs(SandboxTest& t) {
    t.Put("TAIL.COM", "TAIL.COM");
    std::string tail = " >NUL <C:\\X |y %PATH% \"q\" a\nb\rc";
    EXPECT_EQ(t.RunTail("C:\\TAIL.COM", tail), tail + "\r");
    EXPECT_FALSE(t.HostFileExists("X"));
    std::string error;
    try {
        t.RunTail("C:\\TAIL.COM", std::string(127, 'x'));
    } catch (const host::MachineError& e) {
        error = e.what();
    }
    EXPECT_NE(error.find("command tail of 127 bytes is longer than the 126"), std::string::npos)
        << error;
}

// A program DOSBox cannot load: the EXEC fails with its DOS error, which is
// no exit code, and the interpreter says so.
void CannotBeStarted(SandboxTest& t) {
    t.Put("SAY.COM", "SAY.COM");
    // An MZ header that asks for more memory than there is.
    std::string big = std::string("MZ\x00\x00\xFF\xFF\x00\x00\x02\x00\xFF\xFF\xFF\xFF", 14);
    big.resize(2048, '\0');
    t.WriteHostFile("BIG.EXE", big);
    EXPECT_EQ(t.Shell("SAY"), 0);
    ASSERT_EQ(host::LastExitCode(), 7);
    int16_t r = t.Exec("C:\\BIG.EXE", "");
    EXPECT_TRUE(r == -8 || r == -11) << r;
    EXPECT_EQ(host::LastExitCode(), 7) << "a failed EXEC leaves the exit code";
    BiosSetCursorPos(0, 0);
    EXPECT_EQ(t.Shell("BIG"), 0);
    EXPECT_TRUE(t.Row(0) == "Program too big to fit in memory" ||
                t.Row(0) == "Bad command or file name")
        << t.Row(0);
}

// Two host names for one DOS name: refused, since DOSBox might run the
// other file.
void TwoNamesOneFile(SandboxTest& t) {
    t.Put("TW/TW.EXE", "CALLREC.EXE");
    t.Put("TW/tw.exe", "SAY.COM");
    std::string error = t.ShellError("C:\\TW\\TW X.AUT");
    EXPECT_NE(error.find("holds both"), std::string::npos) << error;
    EXPECT_NE(error.find("TW.EXE"), std::string::npos) << error;
    EXPECT_NE(error.find("tw.exe"), std::string::npos) << error;
    EXPECT_FALSE(t.HostFileExists("TW/X.AUT"));
}

// A drive whose host directory holds a line end (which would add a line to
// DOSBox's configuration): refused, and DOSBox never starts.
void HostPathWithLineEnd(SandboxTest& t) {
    t.Put("SAY.COM", "SAY.COM");
    std::string odd = t.outside + "/e\nmount f /";
    fs::create_directories(odd);
    std::string error;
    ASSERT_TRUE(host::MapDrive('E', odd, &error)) << error;
    t.before = Snapshot(t.outside);
    error = t.ShellError("SAY");
    EXPECT_NE(error.find("the host directory of drive E: holds a control character (such as a "
                         "line end), which DOSBox's configuration cannot hold"),
              std::string::npos)
        << error;
    EXPECT_EQ(t.Row(0), "");
}

struct Case {
    const char* name;
    void (*run)(SandboxTest&);
    bool bothWays; // in the sandbox and without it, or only as here
};
const Case Cases[] = {
    {"HostPathWithLineEnd", HostPathWithLineEnd, true},
    {"LinkAsExportFile", LinkAsExportFile, true},
    {"LinkToDirectory", LinkToDirectory, true},
    {"MountAndWrite", MountAndWrite, true},
    {"TwoNamesOneFile", TwoNamesOneFile, true},
    {"PastTheRoom", PastTheRoom, false},
    {"PkzipPastTheRoom", PkzipPastTheRoom, false},
    {"EnvironmentAsItIs", EnvironmentAsItIs, false},
    {"EnvironmentLineEnd", EnvironmentLineEnd, false},
    {"TailAsItIs", TailAsItIs, false},
    {"CannotBeStarted", CannotBeStarted, false},
};

std::vector<SandboxCase> AllCases() {
    std::vector<SandboxCase> all;
    for (const Case& c : Cases) {
        if (c.bothWays) {
            all.push_back({c.name, SandboxCase::Sandboxed, c.run});
            all.push_back({c.name, SandboxCase::Unconfined, c.run});
        } else {
            all.push_back({c.name, SandboxCase::AsHere, c.run});
        }
    }
    return all;
}

std::string CaseName(const ::testing::TestParamInfo<SandboxCase>& info) {
    const char* how[] = {"_Sandboxed", "_WithoutSandbox", ""};
    return std::string(info.param.name) + how[info.param.mode];
}

INSTANTIATE_TEST_SUITE_P(DosChild, SandboxTest, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
