// The run directories that dead runs left in the temporary directory, as
// the next run sweeps them: only the user's own, only those whose process is
// gone or, in the older naming, that are a day old.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/host/programs/rundirs.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

TEST(StaleRunDirectories, OnlyTheUsersOwnOfDeadRunsOrADayOld) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: the directories of another user are made with chown";
    const std::string tmp = twtest::MakeTempDir("tw-rundirs");
    ASSERT_NE(tmp, "");
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string deadRun = "tw-test-" + std::to_string(dead) + "-abc123";
    const std::string liveRun = "tw-test-" + std::to_string(getppid()) + "-abc123";
    const uid_t other = 65534; // nobody
    struct Case {
        std::string name;
        uid_t owner;
        bool old;   // modified two days ago
        bool stale; // swept
    } cases[] = {
        {deadRun, getuid(), false, true},
        {deadRun + "x", getuid(), false, false}, // not a run's name
        {liveRun, getuid(), true, false},
        {"tw-test-Ab12Cd", getuid(), true, true},
        {"tw-test-Xy34Zw", getuid(), false, false},
        // Another user's, left by a dead run or old: theirs to remove.
        {"tw-test-" + std::to_string(dead) + "-def456", other, false, false},
        {"tw-test-Qr56St", other, true, false},
    };
    std::vector<std::string> want;
    for (const Case& c : cases) {
        std::string dir = tmp + "/" + c.name;
        ASSERT_TRUE(fs::create_directory(dir)) << dir;
        if (c.old)
            fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::hours(48));
        ASSERT_EQ(chown(dir.c_str(), c.owner, c.owner), 0) << dir;
        if (c.stale) want.push_back(dir);
    }
    std::vector<std::string> got = host::StaleRunDirectories(tmp, "tw-test-");
    std::sort(got.begin(), got.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
    twtest::RemoveTree(tmp);
}

} // namespace
