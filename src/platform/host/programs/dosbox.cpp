// DOS children in DOSBox. Each run gets a private temporary directory,
// tw-dosbox-PID-XXXXXX: the configuration, a home directory for DOSBox (it
// reads and writes nothing of the user's), the sandbox's /tmp, DOSBox's own
// messages, and a drive of the run's own. That drive holds LAUNCH.COM, the
// machine's starter, and the files it reads: the program's path and
// directory, the command tail and the environment block, which it hands to
// EXEC (4B00h) as they are; and what it writes: the exit code (or the DOS
// error of the EXEC) and the caught standard output. DOSBox runs in a
// bubblewrap sandbox (sandbox.h) that holds only the mapped drives, the
// private directory and what DOSBox needs (read-only), without network,
// with the files the machine holds open for reading (the installer's own
// among them) read-only; after the mounts DOSBox's secure mode turns MOUNT,
// IMGMOUNT and BOOT off. The run's own drive and the sandbox's /tmp are
// capped. The directory is removed afterwards (kept when TW_DOSBOX_KEEP is
// set, to see what DOSBox was given), also on a terminating signal; one
// that a killed process left is removed by the next run that makes its own.
#include "platform/host/programs/dosbox.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/capture.h"
#include "platform/host/programs/dosconfig.h"
#include "platform/host/programs/roomwatch.h"
#include "platform/host/programs/rundirs.h"
#include "platform/host/programs/sandbox.h"
#include "platform/host/programs/supervise.h"

extern char** environ;

namespace host {

extern const unsigned char LaunchImage[];
extern const size_t LaunchImageSize;

namespace {

namespace stdfs = std::filesystem;

constexpr int DefaultTimeLimit = 60;
constexpr long MaxComImage = 65280; // a segment less the PSP and a stack word's room
constexpr double PlacesLook = 0.02; // how often the capped places are looked at (seconds)

std::string engine = "dosbox";
int timeLimit = DefaultTimeLimit;

// The private directory of the child that runs now, for the signal path (a
// C string, so that a handler can read it).
char runningDir[4096];
pid_t runningOwner = -1; // the process that made it; a forked child leaves it

bool WriteHost(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A letter no mapped drive uses, for the run's own drive: from Y: down.
char PrivateLetter() {
    for (char d = 'Y'; d >= 'A'; --d)
        if (DriveRoot(d).empty()) return d;
    return 0;
}

std::vector<std::string> HostEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    return env;
}

// The bytes of the regular files below dir.
uint64_t BytesBelow(const std::string& dir) {
    uint64_t total = 0;
    std::error_code ec;
    for (stdfs::recursive_directory_iterator
             it(dir, stdfs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        struct stat st;
        if (lstat(it->path().c_str(), &st) == 0 && S_ISREG(st.st_mode))
            total += static_cast<uint64_t>(st.st_size);
    }
    return total;
}

// What a DOS child is, and what it is given, once the checks are through.
struct Child {
    std::string program; // its absolute DOS path
    std::string name;    // its file name, upper case
    std::string env;     // the environment block
    bool confined = false;
    std::vector<DosboxMount> mounts;
};

// The checks before anything is made: what the child gets must reach it as
// it is, or not at all. Throws MachineError.
Child CheckChild(const std::string& dosPath, const std::string& tail) {
    Child c;
    c.program = AbsoluteDosPath(dosPath, CurrentDosDirectory());
    c.name = UpperAscii(dosPath.substr(dosPath.find_last_of("\\:") + 1));
    auto refuse = [&](const std::string& why) {
        throw MachineError(c.name + " (" + c.program + ") was not started in DOSBox: " + why);
    };
    std::string why;
    c.env = EnvironmentBlock(EnvironmentStrings(), &why);
    if (c.env.empty()) refuse(why);
    if (tail.size() > MaxDosTail)
        refuse("its command tail of " + std::to_string(tail.size()) +
               " bytes is longer than the 126 that DOS holds");
    c.confined = DosSandboxWorks();
    for (char d = 'A'; d <= 'Y'; ++d) {
        std::string root = DriveRoot(d);
        if (root.empty()) continue;
        std::string problem = ConfigPathProblem(root);
        if (!problem.empty())
            refuse("the host directory of drive " + std::string(1, d) + ": holds " + problem +
                   ", which DOSBox's configuration cannot hold");
        problem = DriveProblem(d, root, !c.confined);
        if (!problem.empty()) refuse(problem);
        DosboxMount m{d, root};
        if (DriveLimited(d)) {
            DosFreeSpace fs{};
            Int21FreeSpace(static_cast<uint8_t>(d - 'A' + 1), &fs);
            m.limited = true;
            m.room = fs.sectorsPerCluster == 0xFFFF
                         ? 0
                         : uint64_t(fs.sectorsPerCluster) * fs.bytesPerSector * fs.freeClusters;
        }
        c.mounts.push_back(m);
    }
    std::string tmp = TemporaryDirectory();
    if (!ConfigPathProblem(tmp).empty())
        refuse("the temporary directory " + tmp + " holds " + ConfigPathProblem(tmp) +
               ", which DOSBox's configuration cannot hold");
    return c;
}

// Makes the private directory and its files; "" when the host refused.
std::string MakeRunDirectory(const Child& c, const std::string& tail, const ProgramIo& io,
                             char own) {
    std::string tmp = TemporaryDirectory();
    if (!std::getenv("TW_DOSBOX_KEEP"))
        for (const std::string& dir : StaleRunDirectories(tmp, "tw-dosbox-"))
            RemoveTree(dir.c_str());
    std::string pattern = tmp + "/tw-dosbox-" + std::to_string(getpid()) + "-XXXXXX";
    if (pattern.size() >= sizeof runningDir || !mkdtemp(pattern.data())) return "";
    std::string dir = pattern, drive = dir + "/drive";
    std::memcpy(runningDir, dir.c_str(), dir.size() + 1);
    runningOwner = getpid();
    bool ready =
        mkdir(drive.c_str(), 0700) == 0 && mkdir((dir + "/home").c_str(), 0700) == 0 &&
        mkdir((dir + "/tmp").c_str(), 0700) == 0 &&
        WriteHost(dir + "/dosbox.conf", DosboxConfig(c.mounts, dir, own)) &&
        WriteHost(drive + "/LAUNCH.COM",
                  std::string(reinterpret_cast<const char*>(LaunchImage), LaunchImageSize)) &&
        WriteHost(drive + "/CTL.BIN", ControlFile(c.program, CurrentDosDirectory(),
                                                  io.out.kind == StdOut::Null, io.hasInput, own)) &&
        WriteHost(drive + "/TAIL.BIN", TailFile(tail)) && WriteHost(drive + "/ENV.BIN", c.env) &&
        (!io.hasInput || WriteHost(drive + "/IN.TXT", io.input));
    return ready ? dir : "";
}

void RemoveRunDirectory(const std::string& dir) {
    if (!std::getenv("TW_DOSBOX_KEEP")) RemoveTree(dir.c_str());
    runningDir[0] = '\0';
}

// DOSBox's arguments, in the sandbox when it works: the drives and the
// run's own drive and DOSBox's home writable, the rest of the private
// directory and the files open for reading read-only, the private /tmp.
std::vector<std::string> EngineArgs(const Child& c, const std::string& binary,
                                    const std::string& dir) {
    std::vector<std::string> args;
    if (c.confined) {
        SandboxPlan plan;
        plan.tops = HostRootEntries();
        plan.binary = binary;
        plan.tmpDir = dir + "/tmp";
        for (const DosboxMount& m : c.mounts) plan.binds.push_back({m.hostDir, true});
        plan.binds.push_back({dir, false});
        plan.binds.push_back({dir + "/drive", true});
        plan.binds.push_back({dir + "/home", true});
        for (const std::string& f : FilesOpenForReading()) plan.binds.push_back({f, false});
        args = SandboxArgs(DosSandboxBinary(), plan);
    }
    args.insert(args.end(), {binary, "-conf", dir + "/dosbox.conf", "-noconsole"});
    return args;
}

enum class Watched { Ended, TimeUp, Overdrawn, OwnDriveFull, TmpFull };

// Waits for the child until it ends or the deadline; looks every quarter
// of a second whether it took a limited drive past its room, and every
// PlacesLook whether it filled its own drive or the sandbox's /tmp, and
// stops it at once when it did.
Watched Watch(Supervised& s, const std::string& dir, uint64_t ownAtStart, double deadline,
              RoomWatch& watch, bool limited) {
    double nextRoom = MonotonicNow() + 0.25, nextPlaces = MonotonicNow() + PlacesLook;
    timespec nap = {0, 2000000};
    Watched how = Watched::Ended;
    while (!s.Ended()) {
        double now = MonotonicNow();
        if (now >= deadline) {
            s.Stop();
            return Watched::TimeUp;
        }
        if (limited && now >= nextRoom) {
            if (watch.Overdrawn()) break;
            nextRoom = now + 0.25;
        }
        if (now >= nextPlaces) {
            if (BytesBelow(dir + "/drive") > ownAtStart + OwnDriveCap) {
                how = Watched::OwnDriveFull;
                break;
            }
            if (BytesBelow(dir + "/tmp") + BytesBelow(dir + "/home") > SandboxTmpCap) {
                how = Watched::TmpFull;
                break;
            }
            nextPlaces = MonotonicNow() + PlacesLook;
        }
        nanosleep(&nap, nullptr);
    }
    s.Kill(); // anything it left in its group
    return how;
}

// Whether DOSBox said that the program rebooted the machine.
bool Rebooted(const std::string& log) {
    FILE* f = std::fopen(log.c_str(), "rb");
    if (!f) return false;
    std::string text(1 << 16, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    return text.find("Reboot requested") != std::string::npos;
}

} // namespace

void SetDosEngine(const std::string& program) {
    engine = program;
}

void SetDosTimeLimit(int seconds) {
    timeLimit = seconds > 0 ? seconds : DefaultTimeLimit;
}

int DosTimeLimit() {
    return timeLimit;
}

std::string DosEngineBinary() {
    return FindProgram(engine);
}

void ResetDosEngine() {
    engine = "dosbox";
    timeLimit = DefaultTimeLimit;
    SetDosSandbox("bwrap");
}

bool IsDosProgram(const std::string& hostPath) {
    struct stat st;
    if (hostPath.empty() || stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        st.st_size == 0)
        return false;
    char head[2] = {};
    FILE* f = std::fopen(hostPath.c_str(), "rb");
    if (!f) return false;
    size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    if (n == 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M')))
        return true;
    std::string name = hostPath.substr(hostPath.find_last_of('/') + 1);
    bool com = name.size() > 4 && UpperAscii(name.substr(name.size() - 4)) == ".COM";
    return com && st.st_size <= MaxComImage;
}

void StopDosChildNow() {
    if (getpid() != runningOwner) return;
    KillRunningGroupNow();
    if (runningDir[0]) {
        RemoveTree(runningDir);
        runningDir[0] = '\0';
    }
}

DosRun RunDosProgram(const std::string& dosPath, const std::string& tail, const ProgramIo& io,
                     int* exitCode) {
    std::string binary = FindProgram(engine);
    char own = PrivateLetter();
    if (binary.empty() || !own) return DosRun::NoEngine;
    Child c = CheckChild(dosPath, tail);
    std::string dir = MakeRunDirectory(c, tail, io, own);
    if (dir.empty()) {
        if (runningDir[0]) RemoveRunDirectory(runningDir);
        return DosRun::NoEngine;
    }
    std::string drive = dir + "/drive";
    bool limited = false;
    for (const DosboxMount& m : c.mounts) limited = limited || m.limited;

    uint64_t ownAtStart = BytesBelow(drive);
    RoomWatch watch;
    double deadline = MonotonicNow() + timeLimit;
    Supervised s;
    if (!s.Start(EngineArgs(c, binary, dir), EngineEnvironment(HostEnvironment(), dir + "/home"),
                 dir + "/dosbox.log")) {
        RemoveRunDirectory(dir);
        return DosRun::NoEngine;
    }
    SetRunningGroup(s.Group());
    Watched how = Watch(s, dir, ownAtStart, deadline, watch, limited);
    SetRunningGroup(-1);
    // What it wrote on the drives and in its own places, and whether that
    // was more than they hold: then nothing more may happen in this run.
    auto stopRun = [&](const std::string& what) {
        RemoveRunDirectory(dir);
        throw MachineError(c.name + " (" + c.program + ") " + what +
                           "; the run ends here, before the installer deletes or writes "
                           "anything more");
    };
    try {
        watch.Check(c.program);
    } catch (const MachineError&) {
        RemoveRunDirectory(dir);
        throw;
    }
    if (how == Watched::OwnDriveFull || BytesBelow(drive) > ownAtStart + OwnDriveCap)
        stopRun("filled its drive " + std::string(1, own) + ": (the run's own, " + drive +
                ") past its cap of " + std::to_string(OwnDriveCap >> 20) + " MiB");
    if (how == Watched::TmpFull ||
        BytesBelow(dir + "/tmp") + BytesBelow(dir + "/home") > SandboxTmpCap)
        stopRun("filled the sandbox's temporary space (/tmp, " + dir + "/tmp) past its cap of " +
                std::to_string(SandboxTmpCap >> 20) + " MiB");
    StarterWord word = ReadStarterWord(drive + "/RC.TXT");
    if (how != Watched::TimeUp && word.kind == StarterWord::None && Rebooted(dir + "/dosbox.log"))
        stopRun("rebooted the machine (a jump to FFFF:0000 or INT 19h), which ends DOS and "
                "everything that runs on it");
    DosRun result = DosRun::NoEngine;
    if (how == Watched::TimeUp) {
        result = DosRun::Stopped;
    } else if (word.kind == StarterWord::Ran) {
        *exitCode = word.code;
        result = DosRun::Ran;
    } else if (word.kind == StarterWord::Failed) {
        *exitCode = word.code;
        result = DosRun::Failed;
    }
    // What the program wrote to its standard output, where it belongs; a
    // stopped program's output too, as far as it got.
    if (io.out.kind != StdOut::Null && result != DosRun::NoEngine && result != DosRun::Failed &&
        !DeliverOutput(drive + "/OUT.TXT", io.out, deadline))
        result = DosRun::Stopped;
    RemoveRunDirectory(dir);
    return result;
}

void RemoveStaleDosboxDirectories() {
    if (std::getenv("TW_DOSBOX_KEEP")) return;
    for (const std::string& dir : StaleRunDirectories(TemporaryDirectory(), "tw-dosbox-"))
        RemoveTree(dir.c_str());
}

} // namespace host
