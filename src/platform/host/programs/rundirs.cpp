// The host directories that runs make for themselves, and those that dead
// runs left behind.
#include "platform/host/programs/rundirs.h"

#include "platform/dos.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/zdrive.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace host {

std::string TemporaryDirectory() {
    const char* env = std::getenv("TMPDIR");
    return env && *env ? env : "/tmp";
}

std::vector<std::string> StaleRunDirectories(const std::string& tmp, const std::string& prefix) {
    std::vector<std::string> stale;
    DIR* d = opendir(tmp.c_str());
    if (!d) return stale;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string dir = tmp + "/" + name;
        struct stat st;
        if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
        std::string rest = name.substr(prefix.size());
        size_t digits = rest.find_first_not_of("0123456789");
        if (digits > 0 && digits != std::string::npos && rest[digits] == '-' &&
            rest.size() == digits + 7) {
            long pid = std::strtol(rest.c_str(), nullptr, 10);
            if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 &&
                errno == ESRCH)
                stale.push_back(dir);
        } else if (rest.size() == 6 &&
                   rest.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789") == std::string::npos &&
                   std::time(nullptr) - st.st_mtime > 24 * 60 * 60) {
            stale.push_back(dir);
        }
    }
    closedir(d);
    return stale;
}

} // namespace host

void DosTidyInterruptedRuns() {
    host::RemoveStaleDosboxDirectories();
    host::RemoveStaleZDirectories();
}
