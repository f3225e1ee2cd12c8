// What tw-150 says about a run once it is over.
#include "platform/host/console/notes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/host/console/screenread.h"
#include "platform/host/machine/machine.h"
#include "release/consts.h"
#include "release/endings.h"

namespace host {
namespace {

// A word for the shell, quoted where it needs it.
std::string ShellWord(const std::string& s) {
    if (!s.empty() && s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789/._-+:=,") == std::string::npos)
        return s;
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace

// When the program stopped at start-up over its own file ("Unable to open
// release file", "Release file empty"), which host file that was and the
// options that name another; "" otherwise.
std::string ProgramFileHint(const std::string& program, const std::string& hostPath) {
    if (!ScreenShows(CannotOpenRelease) && !ScreenShows(ReleaseEmpty)) return "";
    const char* options =
        "name where it is: --drive C=DIR maps C: to a host directory, --start C:\\DIR is the "
        "directory the program starts in (default C:\\), --program DOSPATH its own path "
        "(default TW-150.EXE in the start directory)";
    if (program.empty())
        return "the running program has no path (--program \"\"), so it cannot open its own "
               "file; " +
               std::string(options);
    if (hostPath.empty())
        return "the running program " + program + " lies in no host directory; " + options;
    struct stat st;
    if (stat(hostPath.c_str(), &st) != 0)
        return "the running program " + program + " is the host file " + hostPath +
               ", which does not exist. Put a release image there (mkrelease builds one), or " +
               options;
    if (!S_ISREG(st.st_mode)) {
        const char* kind = S_ISDIR(st.st_mode)    ? "a directory"
                           : S_ISFIFO(st.st_mode) ? "a FIFO"
                                                  : "a device or socket";
        return "the running program " + program + " is " + hostPath + ", which is " + kind +
               ", no file; " + options;
    }
    if (access(hostPath.c_str(), R_OK | W_OK) != 0)
        return "the running program " + program + " is the host file " + hostPath +
               ", which the machine cannot open for reading and writing: " + std::strerror(errno);
    if (st.st_size < HeaderReadLength)
        return "the running program " + program + " is the host file " + hostPath + " of " +
               std::to_string(st.st_size) +
               " bytes, too short for a release image (mkrelease builds one)";
    return "";
}

// The message the installer stopped with: its last line of console output,
// with the lines before it that begin the same way ("--- ERROR: A could not
// be written; --- ERROR: B could not be written") and the error lines that
// led to it ("--- ERROR: A cannot be replaced; Nothing has been changed.").
std::string StopMessage(const std::string& console) {
    std::vector<std::string> lines;
    std::istringstream in(console);
    for (std::string line; std::getline(in, line);) {
        size_t end = line.find_last_not_of(' ');
        lines.push_back(end == std::string::npos ? "" : line.substr(0, end + 1));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    if (lines.empty()) return "";
    const std::string& last = lines.back();
    size_t colon = last.find(": ");
    std::string prefix = colon == std::string::npos ? "" : last.substr(0, colon + 2);
    size_t first = lines.size() - 1;
    while (!prefix.empty() && first > 0 && lines[first - 1].rfind(prefix, 0) == 0) --first;
    while (first > 0 && lines[first - 1].rfind("--- ERROR: ", 0) == 0) --first;
    std::string message;
    for (size_t i = first; i < lines.size(); ++i) message += (i > first ? "; " : "") + lines[i];
    return message;
}

// After an installation in the terminal: Tarnwick is a DOS program, so on
// Linux it runs in DOSBox, with the drive of the installation directory
// mounted as the machine maps it; "" when there is no such directory.
std::string RunOnLinuxNote(const std::string& dosbox) {
    std::string dir = CurrentDosDirectory();
    std::string root = dir.size() >= 2 && dir[1] == ':' ? DriveRoot(dir[0]) : "";
    if (root.empty()) return "";
    char letter = static_cast<char>(dir[0] - 'A' + 'a');
    std::string mount = std::string("mount ") + letter + " " +
                        (root.find(' ') == std::string::npos ? root : "\"" + root + "\"");
    std::string path = dir.size() > 2 ? dir.substr(2) : "\\";
    return "tw-150: Tarnwick is a DOS program; on Linux it runs in DOSBox:\n"
           "tw-150:   " +
           ShellWord(dosbox.empty() ? "dosbox" : dosbox) + " -c " + ShellWord(mount) + " -c " +
           letter + ": -c " + ShellWord("cd " + path) + " -c TW\n";
}

// "C:\TW = /tmp/drive/TW": a DOS directory and its host directory.
std::string BothPaths(const std::string& dos) {
    std::string hostDir = HostPathOf(dos);
    return dos + (hostDir.empty() ? "" : " = " + hostDir);
}

std::string FilesWrittenText() {
    std::vector<std::pair<std::string, int>> byDir;
    for (const std::string& file : FilesWritten()) {
        struct stat st;
        if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::string parent = file.substr(0, file.find_last_of('/'));
        auto at = std::find_if(byDir.begin(), byDir.end(),
                               [&](const auto& d) { return d.first == parent; });
        if (at == byDir.end())
            byDir.emplace_back(parent, 1);
        else
            ++at->second;
    }
    std::stable_sort(byDir.begin(), byDir.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string s;
    for (size_t i = 0; i < byDir.size(); ++i)
        s += (i ? ", " : "") + std::to_string(byDir[i].second) + " in " + byDir[i].first;
    return byDir.empty() ? "none" : s;
}

} // namespace host
