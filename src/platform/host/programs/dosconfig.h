// What a DOS child in DOSBox is given, built from plain values and nothing
// else (no files, no processes, no machine state): DOSBox's configuration,
// the starter's files, DOSBox's environment and the sandbox's arguments.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

constexpr size_t MaxDosTail = 126;          // the PSP's 128 bytes less the count and the CR
constexpr size_t MaxDosEnvironment = 32768; // what DOS takes as an environment block

// A drive as DOSBox mounts it: its letter, host directory and the room it
// has left (limited false: no limit).
struct DosboxMount {
    char letter;
    std::string hostDir;
    bool limited = false;
    uint64_t room = 0;
};

// A host path as a line of DOSBox's configuration can hold it: in quotes,
// without control characters (a line end would start a line of its own),
// quotes or % (which DOSBox's shell expands). "" when it can, else why not.
std::string ConfigPathProblem(const std::string& path);

// The environment block as DOS holds it (each NAME=VALUE with a NUL, then
// one more NUL), or "" with the reason in *why.
std::string EnvironmentBlock(const std::vector<std::string>& strings, std::string* why);

// The DOS path of a program given relative to the current directory cwd
// ("C:\TW"), made absolute.
std::string AbsoluteDosPath(const std::string& dosPath, const std::string& cwd);

// The "-size" option of DOSBox's MOUNT for a room of bytes: bytes per
// sector, sectors per cluster, total and free clusters (at most 255
// sectors and 65,535 clusters in DOSBox), the largest figure not above the
// room.
std::string SizeOption(uint64_t room);

// DOSBox's configuration for a run in the private directory dir: quiet
// devices, the mounts, the run's own drive own on dir/drive, secure mode,
// then LAUNCH.COM.
std::string DosboxConfig(const std::vector<DosboxMount>& mounts, const std::string& dir, char own);

// CTL.BIN: the program, the current directory, standard output's and
// standard input's files, each ending with a NUL.
std::string ControlFile(const std::string& program, const std::string& cwd, bool outputToNul,
                        bool hasInput, char own);

// TAIL.BIN: the command tail as the PSP holds it (count, text, CR).
std::string TailFile(const std::string& tail);

// DOSBox's environment: the host's, without what leads to the user's home
// or display, with HOME and XDG_CONFIG_HOME in home and SDL's dummy drivers.
std::vector<std::string> EngineEnvironment(const std::vector<std::string>& hostEnv,
                                           const std::string& home);

// A top-level entry of the host's root that the sandbox shows: a link
// (/bin -> usr/bin) or a directory, bound read-only.
struct RootEntry {
    std::string path;
    std::string linkTarget; // "" for a directory
};

// A host path the sandbox shows at the same path: writable, or read-only.
struct SandboxBind {
    std::string path;
    bool writable = false;
};

// What the sandbox is made of, for SandboxArgs.
struct SandboxPlan {
    std::vector<RootEntry> tops;    // /bin, /lib ... as the host has them
    std::vector<SandboxBind> binds; // each at its own path
    std::string tmpDir;             // the host directory shown as /tmp ("" for an empty tmpfs)
    std::string binary;             // the program it runs
};

// bubblewrap's arguments up to the program: a root of its own with /usr
// (and the links or directories of /bin, /lib ... that lead there), the
// loader's cache and the time zone, read-only; fresh /dev and /proc; /tmp
// (and /var/tmp, a link to it) from tmpDir; the binds, a directory before
// what lies in it; then the root and /dev read-only, so that /tmp and the
// writable binds are all a program can write; no network and no other
// namespace shared; the sandbox ends with its parent.
std::vector<std::string> SandboxArgs(const std::string& bwrap, const SandboxPlan& plan);

// Whether path is root or lies below it.
bool PathInside(const std::string& root, const std::string& path);

} // namespace host
