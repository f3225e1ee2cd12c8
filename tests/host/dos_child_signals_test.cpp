// tw-150 killed while a DOS child runs in DOSBox: SIGTERM, SIGINT and SIGHUP
// stop the child and remove its private directory and drive Z:'s, and
// tw-150 ends as the signal would; after SIGKILL the directories that stay
// are removed by the next run that makes its own. No DOSBox outlives
// tw-150 either way.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/host/programs/dosbox.h"
#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

class DosChildSignals : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        if (host::DosEngineBinary().empty())
            GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh installs it)";
        tmp = dir + "/tmp";
        fs::create_directories(tmp);
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/TW/TW-150.EXE"), "");
        std::ifstream in(std::string(TW_DOS_PROGRAMS) + "/WAITKEY.EXE", std::ios::binary);
        std::string waitkey((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(waitkey.empty());
        WriteFile(C() + "/TW/TW.EXE", waitkey); // the export waits for a key
    }
    // Starts an upgrade whose export runs until the time limit; its pid.
    // ignored, when given, is a signal ignored from the start (as nohup
    // leaves it); act, when given, is the ACT of HOSTILE.EXE, which then
    // stands in for the old TW.EXE.
    pid_t Start(int timeLimit, int ignored = 0, const std::string& act = "") {
        if (!act.empty())
            WriteFile(C() + "/TW/TW.EXE", ReadFile(std::string(TW_DOS_PROGRAMS) + "/HOSTILE.EXE"));
        std::string env = "ACT=" + act;
        std::string tw = std::string(TW_BUILD_DIR) + "/tw-150";
        std::string limit = std::to_string(timeLimit);
        std::string drive = "C=" + C();
        pid_t pid = fork();
        if (pid == 0) {
            // As from a terminal's shell, whatever this test inherited.
            for (int sig : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) signal(sig, SIG_DFL);
            if (ignored) signal(ignored, SIG_IGN); // as nohup leaves it
            setenv("TMPDIR", tmp.c_str(), 1);
            execl(tw.c_str(), tw.c_str(), "--drive", drive.c_str(), "--start", "C:\\TW", "--keys",
                  " AGREE{Enter}{Esc}C:\\TW{F10}", "--dos-time-limit", limit.c_str(), "--env",
                  env.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid;
    }
    std::vector<std::string> Left(const std::string& prefix) const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(tmp)) {
            std::string n = e.path().filename().string();
            if (n.rfind(prefix, 0) == 0) names.push_back(n);
        }
        return names;
    }
    // Waits until DOSBox runs the child of tw-150 pid: its private
    // directory is there and DOSBox runs.
    bool ChildRuns(pid_t pid) const {
        std::string own = "tw-dosbox-" + std::to_string(pid) + "-";
        for (int i = 0; i < 2000; ++i) {
            if (!Left(own).empty() && DosboxesRunning() > 0) {
                // DOSBox has started; the child runs a moment later.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // DOSBox processes (bubblewrap has started them) with a configuration
    // below this test's tmp.
    int DosboxesRunning() const {
        int n = 0;
        DIR* d = opendir("/proc");
        while (dirent* e = d ? readdir(d) : nullptr) {
            std::string line;
            if (FILE* f =
                    std::fopen((std::string("/proc/") + e->d_name + "/cmdline").c_str(), "rb")) {
                char buf[4096];
                line.assign(buf, std::fread(buf, 1, sizeof buf, f));
                std::fclose(f);
            }
            if (line.rfind(host::DosEngineBinary(), 0) != 0) continue; // DOSBox itself
            if (line.find(tmp + "/tw-dosbox-") != std::string::npos &&
                line.find("dosbox.conf") != std::string::npos)
                ++n;
        }
        if (d) closedir(d);
        return n;
    }
    std::string tmp;
};

TEST_F(DosChildSignals, KilledRunsLeaveNothingOnceTheNextRunMadeItsOwn) {
    const int signals[] = {SIGTERM, SIGKILL, SIGINT, SIGKILL, SIGHUP, SIGKILL};
    for (int sig : signals) {
        SCOPED_TRACE(strsignal(sig));
        pid_t pid = Start(60);
        ASSERT_TRUE(ChildRuns(pid));
        kill(pid, sig);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        for (int i = 0; i < 400 && DosboxesRunning() > 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(DosboxesRunning(), 0) << "DOSBox ends with tw-150";
        // What a killed run left, the run after it removed: only the
        // directories of a run just killed by SIGKILL stay.
        EXPECT_EQ(Left("tw-dosbox-").size(), sig == SIGKILL ? 1u : 0u);
        EXPECT_EQ(Left("tw-zdrive-").size(), sig == SIGKILL ? 1u : 0u);
    }
    // One more run, whose child ends at its time limit.
    pid_t pid = Start(1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(Left("tw-dosbox-").size(), 0u);
    EXPECT_EQ(Left("tw-zdrive-").size(), 0u);
}

// How deep the directories below the run's own drive (Y:) of tw-150 pid go.
int DepthOnOwnDrive(const std::string& tmp, pid_t pid) {
    int deepest = 0;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(tmp, ec)) {
        std::string n = e.path().filename().string();
        if (n.rfind("tw-dosbox-" + std::to_string(pid) + "-", 0) != 0) continue;
        std::string d = e.path().string() + "/drive";
        int depth = 0;
        while (fs::is_directory(d + "/D", ec)) {
            d += "/D";
            ++depth;
        }
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

// A child that made its own drive deep (4, 12, 64 directories, nested by
// renames, so that no DOS path grows): a terminating signal still ends the
// run at once, as the signal would, and leaves no directory behind.
TEST_F(DosChildSignals, TheSignalPathEndsAtAnyDepthOfTheRunsOwnDrive) {
    struct Case {
        int depth;
        int sig;
    } cases[] = {{4, SIGTERM}, {12, SIGINT}, {64, SIGQUIT}, {64, SIGHUP}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " " + strsignal(c.sig));
        std::string act = std::to_string(c.depth);
        act.insert(0, 1, 'N');
        pid_t pid = Start(60, 0, act);
        int depth = 0;
        for (int i = 0; i < 4000 && (depth = DepthOnOwnDrive(tmp, pid)) < c.depth; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(depth, c.depth) << "the child did not get that deep";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        auto sent = std::chrono::steady_clock::now();
        kill(pid, c.sig);
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 1000 && (ended = waitpid(pid, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ended == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "tw-150 did not end within 10 s of the signal";
            continue;
        }
        double took =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.sig);
        EXPECT_EQ(Left("tw-dosbox-").size(), 0u);
        EXPECT_EQ(Left("tw-zdrive-").size(), 0u);
        std::printf("depth %d, %s: ended %.3f s after the signal\n", c.depth, strsignal(c.sig),
                    took);
    }
}

// A signal that was ignored when tw-150 started (nohup, a shell's trap '')
// stays ignored: the run goes on, and ends as another signal tells it.
TEST_F(DosChildSignals, ASignalIgnoredAtTheStartStaysIgnored) {
    for (int sig : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        pid_t pid = Start(60, sig);
        ASSERT_TRUE(ChildRuns(pid));
        kill(pid, sig);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "tw-150 ended on an ignored signal";
        kill(pid, SIGTERM);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    }
}

// Without bubblewrap the run says so once, on standard error, and still
// runs its DOS children (DOSBox in its secure mode).
TEST_F(DosChildSignals, WithoutBubblewrapTheRunSaysSoOnce) {
    TwRunOptions options;
    options.env = {"PATH=" + dir + "/no-bin", "TMPDIR=" + tmp};
    TwRun run = RunTw150({"--drive", "C=" + C(), "--start", "C:\\TW", "--keys",
                          " AGREE{Enter}{Esc}C:\\TW{F10}", "--dos-time-limit", "1", "--dosbox",
                          host::DosEngineBinary()},
                         options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string note = "tw-150: DOS programs ran in DOSBox without a sandbox: bubblewrap "
                             "(bwrap) is not installed. DOSBox still ran in its secure mode";
    size_t at = run.err.find(note);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(note, at + 1), std::string::npos) << "once";
    EXPECT_NE(run.err.find("; install bubblewrap (Debian's bubblewrap)", at), std::string::npos)
        << "where it is missing, the hint is to install it";
    EXPECT_NE(run.console.find("TW.EXE was stopped: still running after 1 s"), std::string::npos)
        << run.console;
}

} // namespace
