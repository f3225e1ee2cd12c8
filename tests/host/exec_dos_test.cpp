// DOS programs as children of the machine, run in DOSBox: exit codes seen
// by IF ERRORLEVEL, redirections, output on the screen, the tail, current
// directory, environment and drives, room on a limited drive, the time
// limit. The children are the small programs of tests/dosprogs.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/exec_support.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/exec.h"

namespace {

namespace fs = std::filesystem;

class DosChildTest : public ExecTest {
  protected:
    void SetUp() override {
        ExecTest::SetUp();
        if (host::DosEngineBinary().empty())
            GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh installs it)";
        d = root + "-d";
        fs::create_directories(d);
        std::string error;
        ASSERT_TRUE(host::MapDrive('D', d, &error)) << error;
    }
    void TearDown() override {
        if (!d.empty()) fs::remove_all(d);
        ExecTest::TearDown();
    }
    // A test program below C:\ under a DOS name of its own.
    std::string d; // the host directory of D:
};

TEST_F(DosChildTest, ExitCodeReachesIfErrorlevelAndOutputTheScreenAtTheCursor) {
    Put("SAY.COM", "SAY.COM");
    WriteHostFile("RUN.BAT", "@echo off\r\n"
                             "SAY\r\n"
                             "if errorlevel 8 echo eight\r\n"
                             "if errorlevel 7 echo seven\r\n"
                             "if not errorlevel 7 echo below seven\r\n"
                             "if not errorlevel 8 echo below eight\r\n");
    BiosSetCursorPos(3, 10);
    EXPECT_EQ(Shell("RUN"), 0);
    EXPECT_EQ(Row(3), "          said by a DOS child");
    EXPECT_EQ(Row(4), "seven");
    EXPECT_EQ(Row(5), "below eight");
    EXPECT_EQ(Row(6), "");
    EXPECT_EQ(host::LastExitCode(), 7);
}

TEST_F(DosChildTest, RedirectionsTakeEffectForTheChild) {
    Put("BIN/SAY.COM", "SAY.COM");
    Put("BIN/CAT.COM", "CAT.COM");
    host::SetEnv("PATH", "C:\\BIN");
    WriteHostFile("IN.TXT", "one\r\ntwo\r\n");
    fs::create_directories(HostFile("SUB"));

    EXPECT_EQ(Shell("SAY >OUT.TXT"), 0);
    EXPECT_EQ(Shell("SAY>>out.txt"), 0);
    EXPECT_EQ(Shell("CAT <IN.TXT >C:\\SUB\\COPY.TXT"), 0);
    EXPECT_EQ(Shell("SAY >NUL"), 0);

    EXPECT_EQ(ReadHostFile("OUT.TXT"), "said by a DOS child\r\nsaid by a DOS child\r\n");
    EXPECT_EQ(ReadHostFile("SUB/COPY.TXT"), "one\r\ntwo\r\n");
    EXPECT_EQ(Screen(), std::string(25, '\n')) << "nothing on the screen";
}

TEST_F(DosChildTest, ChildGetsTheTailCurrentDirectoryEnvironmentAndDrives) {
    Put("TW/TW.EXE", "CALLREC.EXE");
    Put("ENV.COM", "ENV.COM");
    host::SetEnv("TWCFG", "C:\\TW");
    host::SetEnv("PATH", "D:\\;Z:\\");
    ASSERT_EQ(Int21ChangeDir("C:\\TW"), 0);

    EXPECT_EQ(Shell("TW EXPORT TARNWICK.AUT >NUL"), 0);
    EXPECT_EQ(Shell("C:\\ENV >D:\\ENV.TXT"), 0);

    std::ifstream calls(d + "/CALLS.TXT", std::ios::binary);
    std::string record((std::istreambuf_iterator<char>(calls)), std::istreambuf_iterator<char>());
    EXPECT_EQ(record, "TW.EXE|EXPORT TARNWICK.AUT|C:\\TW\r\n");
    EXPECT_EQ(ReadHostFile("TW/TARNWICK.AUT"), record) << "written in the current directory";
    std::ifstream envFile(d + "/ENV.TXT", std::ios::binary);
    std::string env((std::istreambuf_iterator<char>(envFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(env.find("TWCFG=C:\\TW\r\n"), std::string::npos) << env;
    EXPECT_NE(env.find("PATH=D:\\;Z:\\\r\n"), std::string::npos) << env;
    EXPECT_EQ(env.find("BLASTER"), std::string::npos) << env;
    EXPECT_EQ(Screen(), std::string(25, '\n'));
}

TEST_F(DosChildTest, WritesOfTheChildTakeRoomOnALimitedDrive) {
    Put("TW.EXE", "CALLREC.EXE");
    Put("SAY.COM", "SAY.COM");
    constexpr uint32_t room = 4000;
    host::SetFreeLimit('C', room);
    // CALLREC writes its record into the file the tail names; the output of
    // SAY reaches its file through a DOS handle, and counts once.
    EXPECT_EQ(Shell("TW EXPORT X.AUT >NUL"), 0);
    EXPECT_EQ(Shell("SAY >OUT.TXT"), 0);
    uint32_t written =
        static_cast<uint32_t>(ReadHostFile("X.AUT").size() + ReadHostFile("OUT.TXT").size());
    ASSERT_GT(written, 21u);
    // What is left is exactly what a DOS write may still fill.
    int16_t h = Int21Create("C:\\FILL.DAT", 0);
    ASSERT_GE(h, 0);
    std::string fill(room, 'x');
    EXPECT_EQ(Int21Write(h, fill.data(), static_cast<uint16_t>(room)),
              static_cast<int32_t>(room - written));
    Int21Close(h);
}

TEST_F(DosChildTest, ChildStillRunningAtTheTimeLimitIsStopped) {
    Put("WAITKEY.COM", "WAITKEY.COM");
    WriteHostFile("RUN.BAT", "WAITKEY\r\nif errorlevel 255 echo stopped\r\n");
    host::SetDosTimeLimit(1);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Shell("RUN"), 0);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(Row(0), "WAITKEY.COM was stopped: still running after 1 s");
    EXPECT_EQ(Row(1), "stopped");
    EXPECT_LT(seconds, 20) << "stopped, not waited for";
}

TEST_F(DosChildTest, WithoutTheEngineADosProgramIsABadCommand) {
    Put("SAY.COM", "SAY.COM");
    for (const char* engine : {"", "/no/such/dosbox"}) {
        host::SetDosEngine(engine);
        EXPECT_EQ(Shell("SAY"), 0);
        EXPECT_EQ(Row(0), "Bad command or file name") << engine;
        EXPECT_EQ(Row(1), "");
        BiosSetCursorPos(0, 0);
    }
}

// The bytes of a program with zeros behind them up to size.
std::string Padded(std::string bytes, size_t size) {
    bytes.resize(size, '\0');
    return bytes;
}

TEST_F(DosChildTest, OnlyAnMzExecutableOrAFileNamedComIsADosProgram) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* row0; // what the screen shows
        bool exported;    // X.AUT written (by CALLREC)
    } cases[] = {
        {"TW.EXE", Program("CALLREC.EXE"), "", true},                          // MZ
        {"TW.COM", Program("SAY.COM"), "said by a DOS child", false},          // a .COM image
        {"TW.EXE", Program("CALLREC.COM"), "Bad command or file name", false}, // no MZ
        {"TW.EXE", "old program", "Bad command or file name", false},
        {"TW.COM", "", "Bad command or file name", false}, // empty
        // A .COM image fills at most a segment less the PSP and a stack
        // word: 65,280 bytes.
        {"TW.COM", Padded(Program("SAY.COM"), 65280), "said by a DOS child", false},
        {"TW.COM", Padded(Program("SAY.COM"), 65281), "Bad command or file name", false},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        WriteHostFile(c.file, c.bytes);
        EXPECT_EQ(Shell("TW X.AUT"), 0);
        EXPECT_EQ(Row(0), c.row0) << c.file << " " << c.bytes.substr(0, 8);
        EXPECT_EQ(HostFileExists("X.AUT"), c.exported) << c.file << " " << c.bytes.substr(0, 8);
    }
}

// The two FCBs in the child's PSP are filled from the tail's text, as the
// command interpreter fills them: the first two names, in upper case, each
// with its drive (3 for C:, 0 for the current one).
TEST_F(DosChildTest, TheFcbsOfThePspHoldTheFirstTwoNamesOfTheTail) {
    Put("FCB.COM", "FCB.COM");
    struct Case {
        const char* line;
        const char* fcbs;
    } cases[] = {
        {"FCB D:ONE.TXT two.dat", "4ONE     TXT\r\n0TWO     DAT\r\n"},
        {"FCB  c:x", "3X          \r\n0           \r\n"},
        {"FCB", "0           \r\n0           \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Shell(std::string(c.line) + " >D:\\FCB.TXT"), 0);
        std::ifstream in(d + "/FCB.TXT", std::ios::binary);
        EXPECT_EQ(
            std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            c.fcbs);
    }
}

// The PSP holds a tail of 126 bytes behind its count and before the CR: one
// of 126 reaches the child whole, one of 127 is refused rather than cut.
TEST_F(DosChildTest, ATailOf126BytesReachesTheChildAndOneOf127IsRefused) {
    Put("TAIL.COM", "TAIL.COM");
    std::string tail(126, 'x');
    for (size_t i = 0; i < tail.size(); i += 10) tail[i] = static_cast<char>('0' + i / 10 % 10);
    EXPECT_EQ(Exec("C:\\TAIL.COM", tail), 0);
    EXPECT_EQ(Row(0) + Row(1), tail);
    try {
        Exec("C:\\TAIL.COM", tail + "y");
        ADD_FAILURE() << "a tail of 127 bytes was taken";
    } catch (const host::MachineError& e) {
        EXPECT_NE(std::string(e.what()).find("tail of 127 bytes"), std::string::npos) << e.what();
    }
}

} // namespace

namespace {

// A child that floods the console: only the last screenful is painted (the
// console copy holds no more), while output into a file arrives whole.
TEST_F(DosChildTest, CaughtOutputOnTheConsoleIsTheLastScreenful) {
    Put("FLOOD.COM", "FLOOD.COM");
    std::string copy = root + "-console.txt";
    std::FILE* f = std::fopen(copy.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    host::CopyConsoleTo(f);
    EXPECT_EQ(Shell("FLOOD 100"), 0); // 3,200,000 bytes
    host::CopyConsoleTo(nullptr);
    std::fclose(f);
    EXPECT_LE(fs::file_size(copy), 25u * 80) << "a screenful painted, not 3.2 MB";
    fs::remove(copy);
    for (int r = 0; r < 24; ++r) EXPECT_EQ(Row(r), std::string(78, 'x')) << r;
    EXPECT_EQ(Shell("FLOOD 100 >D:\\OUT.TXT"), 0);
    EXPECT_EQ(fs::file_size(d + "/OUT.TXT"), 3200000u);
}

// Private directories that earlier runs left: those of processes that are
// gone are removed, and those of an earlier build's naming once a day old;
// those of a live process and fresh ones stay.
TEST_F(DosChildTest, TheNextChildRemovesTheDirectoriesOfDeadRuns) {
    Put("SAY.COM", "SAY.COM");
    std::string tmp = root + "-tmp";
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string stale = tmp + "/tw-dosbox-" + std::to_string(dead) + "-abc123";
    const std::string live = tmp + "/tw-dosbox-" + std::to_string(getpid()) + "-abc123";
    const std::string old = tmp + "/tw-dosbox-Ab12Cd", fresh = tmp + "/tw-dosbox-Xy34Zw";
    const std::string other = tmp + "/tw-dosbox-test.Ab12Cd";
    for (const std::string& dir : {stale, live, old, fresh, other}) {
        fs::create_directories(dir + "/drive");
        std::ofstream(dir + "/drive/CTL.BIN") << "C:\\TW\\TW.EXE";
    }
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(48));
    fs::last_write_time(other, fs::file_time_type::clock::now() - std::chrono::hours(48));
    const char* was = std::getenv("TMPDIR");
    std::string saved = was ? was : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    EXPECT_EQ(Shell("SAY"), 0);
    if (was)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_EQ(Row(0), "said by a DOS child");
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(fresh));
    EXPECT_TRUE(fs::exists(other)) << "not a name of ours";
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(tmp))
        if (e.path().filename().string().rfind("tw-dosbox-", 0) == 0)
            left.push_back(e.path().filename().string());
    EXPECT_EQ(left.size(), 3u) << "the run's own is gone too";
    fs::remove_all(tmp);
}

} // namespace

namespace {

// A child that asks for the free space of a limited drive is told the room
// the machine tells (in DOSBox's terms: at most 128 sectors of 512 bytes a
// cluster and 65,535 clusters), and a drive without a limit is not held to
// one.
TEST_F(DosChildTest, ADriveIsMountedWithTheRoomItHasLeft) {
    Put("DOSFREE.COM", "DOSFREE.COM");
    for (uint64_t room : {uint64_t(0), uint64_t(150000), uint64_t(600000000)}) {
        host::SetFreeLimit('C', room);
        DosFreeSpace told{};
        Int21FreeSpace(3, &told);
        uint64_t machine =
            uint64_t(told.sectorsPerCluster) * told.bytesPerSector * told.freeClusters;
        fs::remove(d + "/FREE.BIN");
        EXPECT_EQ(Shell("DOSFREE"), 0);
        std::ifstream in(d + "/FREE.BIN", std::ios::binary);
        uint16_t w[4] = {};
        in.read(reinterpret_cast<char*>(w), sizeof w);
        ASSERT_TRUE(in) << room;
        uint64_t seen = uint64_t(w[0]) * w[1] * w[2];
        EXPECT_LE(seen, machine) << room;
        EXPECT_GT(seen + 512u * w[0], std::min<uint64_t>(machine, 512u * 128 * 65535)) << room;
    }
}

} // namespace

namespace {

// A bubblewrap that cannot make a sandbox (as where user namespaces are
// off) is found out once; the note on it is given once, and says that it is
// installed but cannot run, never to install it.
TEST(DosSandbox, ABubblewrapThatFailsIsNotedOnce) {
    host::SetDosSandbox("/bin/false");
    EXPECT_FALSE(host::DosSandboxWorks());
    std::string note = host::TakeDosSandboxNotice();
    EXPECT_EQ(note.rfind("DOS programs ran in DOSBox without a sandbox: /bin/false is installed "
                         "but cannot make the sandbox here (user namespaces may be turned off)",
                         0),
              0u)
        << note;
    EXPECT_EQ(note.find("install bubblewrap"), std::string::npos) << note;
    EXPECT_EQ(host::TakeDosSandboxNotice(), "");
    host::SetDosSandbox("bwrap");
}

} // namespace
