// Drive Z:'s host directory: made only for a run that looks at Z: (an
// upgrade runs the command interpreter from there), gone after the run,
// and the directories that killed runs left behind are removed by the next
// run that makes its own.
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

class ZDriveRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        hostPrograms = true;
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
        tmp = dir + "/tmp";
        fs::create_directories(tmp);
        options.env = {"TMPDIR=" + tmp};
    }
    // A directory as a run of process pid would leave it when killed.
    void Leftover(const std::string& name) {
        fs::create_directories(tmp + "/" + name);
        WriteFile(tmp + "/" + name + "/COMMAND.COM", "stub");
        WriteFile(tmp + "/" + name + "/PKZIP.EXE", "stub");
    }
    std::set<std::string> Left() const {
        std::set<std::string> names;
        for (auto& e : fs::directory_iterator(tmp)) names.insert(e.path().filename().string());
        return names;
    }
    static pid_t DeadPid() {
        pid_t pid = fork();
        if (pid == 0) _exit(0);
        waitpid(pid, nullptr, 0);
        return pid;
    }
    std::string tmp;
    TwRunOptions options;
};

TEST_F(ZDriveRun, ARunThatNeverLooksAtZMakesNothingThereAndSweepsNothing) {
    std::string stale = "tw-zdrive-" + std::to_string(DeadPid()) + "-aaaaaa";
    Leftover(stale);
    TwRun run = Tw150({"--start", "C:\\DL", "--keys", " AGREE{Enter}{Esc}C:\\TW{F10}"}, options);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.screen.keys, "{T:00}{W:00}{Enter:00}"); // a fresh installation: no program ran
    EXPECT_EQ(Left(), std::set<std::string>{stale});
}

TEST_F(ZDriveRun, AnUpgradeRunsTheInterpreterFromZAndLeavesOnlyLiveOrForeignDirectories) {
    twrel::WriteProgram(C() + "/TW/TW.EXE", "#!/bin/sh\nprintf 'x\\r\\n' > TARNWICK.AUT\n");
    std::string dead = "tw-zdrive-" + std::to_string(DeadPid()) + "-bbbbbb";
    std::string live = "tw-zdrive-" + std::to_string(getpid()) + "-cccccc";
    std::string recent = "tw-zdrive-dddddd"; // no process number, and not a day old
    Leftover(dead);
    Leftover(live);
    Leftover(recent);
    std::string full = "tw-zdrive-" + std::to_string(DeadPid()) + "-eeeeee";
    Leftover(full);
    WriteFile(tmp + "/" + full + "/MINE.TXT", "not a stub");

    TwRun run = Tw150({"--start", "C:\\DL", "--keys", " AGREE{Enter}{Esc}C:\\TW{F10}"}, options);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(fs::exists(C() + "/TW/TARNWICK.AUT")) << "the old program ran through Z:";
    EXPECT_EQ(Left(), (std::set<std::string>{live, recent, full}));
    EXPECT_EQ(ReadFile(tmp + "/" + full + "/MINE.TXT"), "not a stub");
}

} // namespace
