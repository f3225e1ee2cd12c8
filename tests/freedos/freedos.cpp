/*
 * Runs a DOS program under FreeDOS in QEMU, types a key script into it and brings back its screen,
 * exit code and leftover keys. RunOnFreedos turns the script into QEMU key names, builds the boot
 * floppy and the tool disk in a temporary directory, and calls BootOnce, again if the boot hangs.
 * BootOnce steers the guest over the QMP socket and learns its state by saving guest memory to
 * files and reading those. The final result does not come over the socket: it is read from the
 * tool disk once QEMU has ended. Two counters of boots are shared by the runs of a process.
 */
#include "freedos/freedos.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/host/console/keyscript.h"
#include "support/files.h"

// Spawn passes it on, so that QEMU gets the environment of the test.
extern char** environ;

namespace fs = std::filesystem;

namespace fdtest {
namespace {

using Clock = std::chrono::steady_clock;

// Totals over the runs of this process: boots goes up at the start of each attempt, hungBoots when
// an attempt comes back as Hung.
int boots = 0, hungBoots = 0;

// What FDRUN.COM keeps at 0040:00F0 (see fdrun.s) and writes to RESULT.BIN.
constexpr size_t MarkAt = 0xF0, WaitsAt = 0xF2, PhaseAt = 0xF4;
// The layout of RESULT.BIN: 4 bytes "TWFD", the exit word, 256 bytes of BIOS data from offset 6,
// then 4000 bytes of screen (80 by 25 cells of 2 bytes) from offset 262, in all 4262 bytes.
constexpr size_t ResultBda = 6, ResultScreen = ResultBda + 256, ResultSize = ResultScreen + 4000;

// An unset PATH counts as empty and empty elements are skipped. sbin adds the directories where
// mkfs.fat often lives, the same ones MakeDisk adds for its command.
bool OnPath(const std::string& name, bool sbin = false) {
    const char* path = std::getenv("PATH");
    std::string dirs = std::string(path ? path : "") + (sbin ? ":/sbin:/usr/sbin" : "");
    std::stringstream s(dirs);
    for (std::string d; std::getline(s, d, ':');)
        if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Low byte first. The step through uint8_t keeps a byte of 0x80 or more from being sign-extended
// into the other half. at + 1 must lie inside the string.
uint16_t Word(const std::string& s, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1])
                                                                   << 8);
}

// The keys waiting in the BIOS keyboard buffer, oldest first. Offsets count from 0040:0000, and
// head equal to tail means empty. With a buffer from 0x1E to 0x3E, head 0x3C and tail 0x20 give
// the words at 0x3C and 0x1E. Bounds that make no sense give an empty list, and 32 steps are the
// most it takes.
std::vector<uint16_t> RingOf(const std::string& bda) {
    std::vector<uint16_t> ring;
    uint16_t head = Word(bda, 0x1A), tail = Word(bda, 0x1C);
    uint16_t start = Word(bda, 0x80), end = Word(bda, 0x82);
    if (start < 0x1E || end > 0x100 || start >= end) return ring;
    for (int n = 0; head != tail && n < 32; ++n) {
        if (head < start || head >= end) break;
        ring.push_back(Word(bda, head));
        head = static_cast<uint16_t>(head + 2 >= end ? start : head + 2);
    }
    return ring;
}

// The caller says whether the image is partitioned: false is for the boot floppy, whose file
// system starts at byte 0.
std::string Mtools(const std::string& tool, const std::string& image, const std::string& args,
                   bool partition = true) {
    std::string out;
    std::string target = partition ? image + "@@" + std::to_string(PartitionOffset) : image;
    int rc = twtest::Shell("MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 " + tool + " -i " +
                               twtest::Quote(target) + " " + args,
                           &out);
    return rc == 0 ? "" : tool + " " + args + ": " + out;
}

// The boot floppy: FreeDOS's, with the newer kernel (its wait for F5/F8
// before CONFIG.SYS patched away) and shell, and our start-up files.
std::string MakeFloppy(const fs::path& dir, const FreedosOptions& o) {
    const fs::path src = TW_FREEDOS_DIR, a = dir / "a.img", kernel = dir / "KERNEL.SYS";
    std::error_code ec;
    fs::copy_file(src / "boot144.img", a, fs::copy_options::overwrite_existing, ec);
    if (ec) return "cannot copy boot144.img: " + ec.message();
    // The copy can inherit a read-only mode from its source, and mtools has to write to it.
    fs::permissions(a, fs::perms::owner_read | fs::perms::owner_write, ec);
    std::string k = twtest::ReadFile((src / "KERNEL.SYS").string());
    // The kernel's CONFIG block at offset 2; SkipConfigSeconds at 12.
    if (k.size() < 16 || k.compare(2, 6, "CONFIG") != 0) return "KERNEL.SYS has no CONFIG block";
    k[12] = 0;
    twtest::WriteFile(kernel.string(), k);
    // Splits "C:\TW" into "C:" and "\TW", and a bare "C:" into "C:" and "\". The batch file needs
    // both lines, as CD alone does not change the current drive.
    std::string start = o.startDirectory.substr(0, 2);
    std::string cd = o.startDirectory.size() > 2 ? o.startDirectory.substr(2) : "\\";
    twtest::WriteFile(
        (dir / "CONFIG.SYS").string(),
        "FILES=20\r\nBUFFERS=20\r\nLASTDRIVE=Z\r\nSHELL=A:\\COMMAND.COM /E:1024 /P\r\n");
    twtest::WriteFile((dir / "AUTOEXEC.BAT").string(),
                      "@ECHO OFF\r\nSET PATH=D:\\BIN;A:\\\r\n" + start + "\r\nCD " + cd + "\r\n" +
                          (o.before.empty() ? "" : o.before + "\r\n") + "CLS\r\nD:\\FDRUN.COM " +
                          o.program + (o.tail.empty() ? "" : " " + o.tail) + "\r\n");
    // The old files go first, because mcopy asks before it overwrites a name. The err checks below
    // let the first failure skip the remaining copies.
    std::string err = Mtools("mdel", a.string(),
                             "::/KERNEL.SYS ::/COMMAND.COM ::/CONFIG.SYS ::/AUTOEXEC.BAT", false);
    for (const char* f : {"KERNEL.SYS", "CONFIG.SYS", "AUTOEXEC.BAT"})
        if (err.empty())
            err =
                Mtools("mcopy", a.string(), twtest::Quote((dir / f).string()) + " ::/" + f, false);
    if (err.empty())
        err = Mtools("mcopy", a.string(),
                     twtest::Quote((src / "COMMAND.COM").string()) + " ::/COMMAND.COM", false);
    return err;
}

// The tool disk D:: FDRUN.COM in its root, the tools in D:\BIN.
std::string MakeToolDisk(const fs::path& image, const FreedosOptions& o) {
    DiskShape shape;
    // 4 MB become 9 cylinders or 9072 sectors. At one sector a cluster that leaves well over 4085
    // clusters, which the default FAT16 needs.
    shape.megabytes = 4;
    std::string err = MakeDisk(image.string(), shape);
    if (err.empty())
        err = Mtools("mcopy", image.string(),
                     twtest::Quote((fs::path(TW_FREEDOS_TOOLS) / "FDRUN.COM").string()) +
                         " ::/FDRUN.COM");
    if (err.empty()) err = Mtools("mmd", image.string(), "::/BIN");
    for (const auto& [dosName, hostFile] : o.bin)
        if (err.empty())
            err = Mtools("mcopy", image.string(), twtest::Quote(hostFile) + " ::/BIN/" + dosName);
    return err;
}

// Starts a program without input, its output and errors appended to log, so the log gathers the
// words of repeated boots. Returns -1 when it did not start; otherwise the caller has to reap the
// process, as Stop does.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

// Kills and reaps, then sets pid to -1. A second call, or one after BootOnce has reaped the
// process itself, does nothing and cannot hit a reused number.
void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// QEMU's machine protocol over its Unix socket: one JSON object a line.
class Qmp {
  public:
    ~Qmp() {
        if (fd_ >= 0) close(fd_);
    }
    // Tries until the deadline, because QEMU opens the socket some time after it starts. Once
    // connected there is no second try: the greeting line is read and qmp_capabilities sent,
    // without which QMP takes no other command.
    bool Connect(const std::string& path, Clock::time_point deadline) {
        while (Clock::now() < deadline) {
            fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
            if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
                return !Line(deadline).empty() &&
                       Command("{\"execute\":\"qmp_capabilities\"}", deadline);
            close(fd_);
            fd_ = -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Sends a command and waits for its answer (events are passed over).
    bool Command(const std::string& json, Clock::time_point deadline) {
        std::string out = json + "\n";
        // MSG_NOSIGNAL turns a closed connection into a failed send; otherwise SIGPIPE would end
        // the test when QEMU is gone.
        if (fd_ < 0 || send(fd_, out.data(), out.size(), MSG_NOSIGNAL) != ssize_t(out.size()))
            return false;
        // Commands go out one at a time, so the first line with a return or an error answers this
        // one.
        for (;;) {
            std::string line = Line(deadline);
            if (line.empty()) return false;
            if (line.find("\"return\"") != std::string::npos) return true;
            if (line.find("\"error\"") != std::string::npos) return false;
        }
    }

  private:
    // One line without its newline, or "" at the deadline, on a read error or when QEMU closes the
    // socket. The time left is worked out anew before each poll, so a trickle of bytes cannot
    // stretch the deadline.
    std::string Line(Clock::time_point deadline) {
        for (;;) {
            size_t nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return line;
            }
            int ms =
                int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                        .count());
            pollfd p{fd_, POLLIN, 0};
            if (ms <= 0 || poll(&p, 1, ms) <= 0) return "";
            char chunk[4096];
            ssize_t n = read(fd_, chunk, sizeof chunk);
            if (n <= 0) return "";
            buf_.append(chunk, size_t(n));
        }
    }
    // -1 while there is no connection; Command then fails at once.
    int fd_ = -1;
    // Bytes read beyond the last line handed out; one read may bring several lines, and the next
    // call starts with these.
    std::string buf_;
};

// QEMU itself writes the file, from guest physical memory: 0x400 is sent as 1024. The path goes
// into the JSON as it stands, so it must hold no quotes or backslashes.
std::string PmemsaveJson(uint32_t address, uint32_t size, const fs::path& file) {
    return "{\"execute\":\"pmemsave\",\"arguments\":{\"val\":" + std::to_string(address) +
           ",\"size\":" + std::to_string(size) + ",\"filename\":\"" + file.string() + "\"}}";
}

// Ended means that QEMU exited by itself, Hung that FDRUN never showed its mark in time,
// PoweredOff that the planned power cut came. Failed covers the rest, a used-up key script among
// them. RunOnFreedos boots again after Hung alone.
enum class Boot { Ended, Hung, Failed, PoweredOff };

// One boot: power on, type the keys, wait for the end. A key of the script
// is typed when the program waits for one; the keys typed ahead behind it
// follow while it works, one every AheadGap.
constexpr auto AheadGap = std::chrono::milliseconds(150);

// typed and ahead run in parallel, one element a key. r collects the screens and flags on the way,
// and also the error text; the disks are changed in place by the guest.
Boot BootOnce(const FreedosOptions& o, const fs::path& dir, const std::vector<std::string>& typed,
              const std::vector<bool>& ahead, FreedosResult& r) {
    ++boots;
    const fs::path sock = dir / "qmp.sock", bdaFile = dir / "bda.bin",
                   screenFile = dir / "screen.bin";
    // An earlier attempt may have left its socket here, and Connect should meet the new one.
    fs::remove(sock);
    // -no-reboot makes a guest reset end QEMU, and isa-debug-exit lets the guest end it with a
    // status of its choice. The check after the loop tells these two apart.
    std::vector<std::string> args = {"qemu-system-i386",
                                     "-accel",
                                     "tcg",
                                     "-m",
                                     "16",
                                     "-display",
                                     "none",
                                     "-nodefaults",
                                     "-vga",
                                     "std",
                                     "-no-reboot",
                                     "-rtc",
                                     "base=utc",
                                     "-qmp",
                                     "unix:" + sock.string() + ",server=on,wait=off",
                                     "-device",
                                     "isa-debug-exit,iobase=0xf4,iosize=0x04",
                                     "-boot",
                                     "a",
                                     "-drive",
                                     "file=" + (dir / "a.img").string() + ",format=raw,if=floppy"};
    std::vector<std::string> images;
    for (const FreedosDisk& d : o.disks) {
        if (d.letter == 'B' && d.image.empty()) // a drive with no diskette in it
            args.insert(args.end(), {"-device", "floppy,unit=1,drive-type=144"});
        else if (d.letter == 'B')
            args.insert(args.end(), {"-drive", "file=" + d.image + ",format=raw,if=floppy,index=1" +
                                                   (d.readOnly ? ",readonly=on" : "")});
        else
            images.push_back(d.image);
    }
    // The tool disk goes second, behind the first hard disk of the caller, so that DOS gives it
    // the letter D: that AUTOEXEC.BAT uses. Images c and e end up as c, d.img, e at IDE index 0, 1
    // and 2.
    images.insert(images.begin() + (images.empty() ? 0 : 1), (dir / "d.img").string());
    for (size_t i = 0; i < images.size(); ++i)
        args.insert(args.end(), {"-drive", "file=" + images[i] +
                                               ",format=raw,if=ide,index=" + std::to_string(i)});
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::seconds(o.timeoutSeconds);
    // Power-on to FDRUN takes under a second; a boot that has not got
    // there in 20 s hangs (seen in the kernel's disk start-up).
    const auto bootDeadline = started + std::chrono::seconds(20);
    pid_t pid = Spawn(args, (dir / "qemu.log").string());
    if (pid < 0) {
        r.error = "qemu-system-i386 did not start";
        return Boot::Failed;
    }
    Qmp qmp;
    if (!qmp.Connect(sock.string(), started + std::chrono::seconds(10))) {
        Stop(pid);
        r.error = "no QMP connection: " + twtest::ReadFile((dir / "qemu.log").string());
        return Boot::Failed;
    }
    size_t next = 0;
    // The guest's wait count that was last answered. It keeps one wait, seen in several rounds of
    // polling, from getting several keys.
    int lastTyped = 0;
    bool marked = false;
    // The far end of the clock stands for no power cut.
    Clock::time_point powerOffAt = Clock::time_point::max();
    int status = -1;
    Boot outcome = Boot::Failed;
    // sendkey belongs to the human monitor, so it is wrapped in a QMP command; 40 is how long the
    // key is held, in milliseconds.
    auto send = [&](const std::string& key) {
        qmp.Command("{\"execute\":\"human-monitor-command\",\"arguments\":"
                    "{\"command-line\":\"sendkey " +
                        key + " 40\"}}",
                    deadline);
    };
    auto aheadDue = Clock::now();
    for (;;) {
        // The first key is never sent from here, whatever its flag: it has to wait until the
        // program asks. One key at most goes out each round.
        if (next < typed.size() && ahead[next] && next > 0 && Clock::now() >= aheadDue) {
            send(typed[next++]);
            aheadDue = Clock::now() + AheadGap;
        }
        // Looked at before the time limits, so that a guest which has just ended is not taken for
        // a late one. pid becomes -1 because the process is already reaped.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            outcome = Boot::Ended;
            break;
        }
        if (Clock::now() > deadline) {
            r.error = "timed out";
            break;
        }
        if (!marked && Clock::now() > bootDeadline) {
            outcome = Boot::Hung;
            break;
        }
        if (Clock::now() >= powerOffAt) {
            r.poweredOff = true;
            outcome = Boot::PoweredOff;
            break;
        }
        // The guest may end between the check above and the command.
        if (!qmp.Command(PmemsaveJson(0x400, 256, bdaFile), deadline)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        std::string bda = twtest::ReadFile(bdaFile.string());
        // Memory holds other things until FDRUN has put its mark there, so nothing is read from it
        // before both the mark and phase 1 are seen.
        if (bda.size() == 256 && bda.compare(MarkAt, 2, "TW") == 0 && bda[PhaseAt] == 1) {
            marked = true;
            int waits = Word(bda, WaitsAt);
            // The program waits anew and has no key left in the buffer. If waits is 3 and
            // lastTyped 2, a key is typed; the next round still sees 3 and types nothing.
            if (waits > lastTyped && RingOf(bda).empty()) {
                lastTyped = waits;
                ++r.waits;
                if (qmp.Command(PmemsaveJson(0xB8000, 4000, screenFile), deadline))
                    r.waitScreens.push_back(twtest::ReadFile(screenFile.string()));
                // The program asks for a key that the script does not have. The loop ends without
                // an error text, and keysExhausted tells the caller why.
                if (next == typed.size()) {
                    r.keysExhausted = true;
                    break;
                }
                send(typed[next++]);
                aheadDue = Clock::now() + AheadGap;
                // Counts from this last key: 0.25 seconds become 250000 microseconds. A negative
                // value leaves the power on.
                if (next == typed.size() && o.powerOffAfter >= 0)
                    powerOffAt = Clock::now() + std::chrono::microseconds(
                                                    static_cast<long>(o.powerOffAfter * 1e6));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Also carries out the power cut, as SIGKILL gives the guest no chance to finish its writes.
    // QEMU must be gone before the disk images are read or copied.
    Stop(pid);
    r.keysLeft = typed.size() - next;
    // isa-debug-exit ends QEMU with twice the guest's value plus 1, so an odd status is the
    // guest's own: 0 gives 1, 3 gives 7. A reset under -no-reboot gives 0 and counts as a failure.
    if (outcome == Boot::Ended && !(WIFEXITED(status) && WEXITSTATUS(status) & 1)) {
        r.error =
            "QEMU ended without the guest's word: " + twtest::ReadFile((dir / "qemu.log").string());
        outcome = Boot::Failed;
    }
    return outcome;
}

} // namespace

// Returns "" when everything is found, else one line that names the missing files and then the
// missing programs, each group with its hint, so that a test can be skipped with a reason.
std::string FreedosMissing() {
    // The files stay outside the repository; only the programs come with
    // scripts/deps.sh.
    std::string files, programs;
    auto add = [](std::string& to, const std::string& what) {
        to += (to.empty() ? "" : ", ") + what;
    };
    for (const char* f : {"boot144.img", "KERNEL.SYS", "COMMAND.COM"})
        if (!fs::exists(fs::path(TW_FREEDOS_DIR) / f))
            add(files, std::string(TW_FREEDOS_DIR) + "/" + f);
    for (const char* p : {"qemu-system-i386", "mcopy", "mmd", "mattrib", "mdel"})
        if (!OnPath(p)) add(programs, p);
    if (!OnPath("mkfs.fat", true)) add(programs, "mkfs.fat");
    if (!files.empty()) files += " (the FreeDOS files; -DTW_FREEDOS_DIR=DIR names where they are)";
    if (!programs.empty()) programs += " (scripts/deps.sh installs them)";
    return files + (files.empty() || programs.empty() ? "" : "; ") + programs;
}

int FreedosBoots() {
    return boots;
}
int FreedosHungBoots() {
    return hungBoots;
}

// Takes a BIOS key word, scan code in the high byte and character in the low one, and gives the
// name for sendkey, or "" for a key that has none here. RunOnFreedos refuses a script with such a
// key.
std::string QemuKey(uint16_t word) {
    static const struct {
        uint16_t word;
        const char* name;
    } named[] = {
        {0x1C0D, "ret"},    {0x011B, "esc"},    {0x0E08, "backspace"},  {0x0F09, "tab"},
        {0x4700, "home"},   {0x4800, "up"},     {0x4900, "pgup"},       {0x4B00, "left"},
        {0x4D00, "right"},  {0x4F00, "end"},    {0x5000, "down"},       {0x5100, "pgdn"},
        {0x5200, "insert"}, {0x5300, "delete"}, {0x0000, "ctrl-pause"},
    };
    // The table comes first because Enter, Tab and Backspace have the characters 13, 9 and 8,
    // which the control range below would turn into ctrl-m, ctrl-i and ctrl-h.
    for (const auto& k : named)
        if (k.word == word) return k.name;
    uint8_t ch = static_cast<uint8_t>(word), scan = static_cast<uint8_t>(word >> 8);
    // Function keys have character 0: 0x3B00 gives f1 and 0x4400 gives f10.
    if (ch == 0 && scan >= 0x3B && scan <= 0x44) return "f" + std::to_string(scan - 0x3A);
    if (ch >= 1 && ch <= 26) return std::string("ctrl-") + static_cast<char>('a' + ch - 1);
    if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) return std::string(1, char(ch));
    if (ch >= 'A' && ch <= 'Z') return std::string("shift-") + static_cast<char>(ch - 'A' + 'a');
    // Each string goes with the array after it, position by position, on a US keyboard; a new
    // character needs its name at the same place.
    static const char* const plain = " '-,./;=[\\]`";
    static const char* const plainNames[] = {
        "spc",       "apostrophe", "minus",        "comma",     "dot",           "slash",
        "semicolon", "equal",      "bracket_left", "backslash", "bracket_right", "grave_accent"};
    static const char* const shifted = "\"_<>?:+{|}~";
    static const char* const shiftedKeys[] = {
        "apostrophe", "minus",        "comma",     "dot",           "slash",       "semicolon",
        "equal",      "bracket_left", "backslash", "bracket_right", "grave_accent"};
    // The position is the digit below the character: ")" at 0 gives shift-0, "@" at 2 gives
    // shift-2.
    static const char* const digits = ")!@#$%^&*(";
    // strchr also finds the closing zero of a string, so without the test of ch a character of 0
    // would index past the names.
    if (ch && std::strchr(plain, ch)) return plainNames[std::strchr(plain, ch) - plain];
    if (ch && std::strchr(shifted, ch))
        return std::string("shift-") + shiftedKeys[std::strchr(shifted, ch) - shifted];
    if (ch && std::strchr(digits, ch))
        return std::string("shift-") + static_cast<char>('0' + (std::strchr(digits, ch) - digits));
    return "";
}

// The script is checked before anything is written. From there on r.error steers the run: the
// first text in it skips the later steps, while the time and the clean-up at the end still happen.
FreedosResult RunOnFreedos(const FreedosOptions& o) {
    FreedosResult r;
    const auto started = Clock::now();
    std::vector<host::ScriptKey> keys;
    if (!host::ParseKeyScript(o.keys, &keys, &r.error)) return r;
    std::vector<std::string> typed;
    std::vector<bool> ahead;
    for (const host::ScriptKey& k : keys) {
        typed.push_back(QemuKey(k.word));
        ahead.push_back(k.ahead);
        if (typed.back().empty()) {
            r.error = "a key that cannot be typed into QEMU: " + host::KeyNotation(k.word);
            return r;
        }
    }
    const std::string top = twtest::MakeTempDir("tw-freedos");
    if (top.empty()) {
        r.error = "no temporary directory";
        return r;
    }
    const fs::path dir = top;
    r.error = MakeFloppy(dir, o);
    if (r.error.empty()) r.error = MakeToolDisk(dir / "d.img", o);
    // A boot that hangs is tried again from the same disks.
    auto copy = [](const std::string& from, const fs::path& to) {
        twtest::Shell("cp --sparse=always " + twtest::Quote(from) + " " +
                      twtest::Quote(to.string()));
    };
    // The guest writes to the caller's images themselves, so these copies are what a hung boot is
    // undone from. d.orig does the same for the tool disk.
    for (size_t i = 0; r.error.empty() && i < o.disks.size(); ++i)
        copy(o.disks[i].image, dir / ("disk" + std::to_string(i)));
    if (r.error.empty())
        fs::copy_file(dir / "d.img", dir / "d.orig", fs::copy_options::overwrite_existing);
    Boot outcome = Boot::Failed;
    for (int attempt = 0; r.error.empty(); ++attempt) {
        // A fresh result for each attempt drops the screens of a hung boot; only the number of
        // retries is carried over.
        FreedosResult one;
        outcome = BootOnce(o, dir, typed, ahead, one);
        if (outcome != Boot::Hung) {
            one.retries = r.retries;
            r = one;
            break;
        }
        ++hungBoots;
        // Three hangs are retried; the fourth makes this 4 and ends the run.
        if (++r.retries > 3) {
            r.error = "four boots hung";
            break;
        }
        for (size_t i = 0; i < o.disks.size(); ++i)
            copy((dir / ("disk" + std::to_string(i))).string(), o.disks[i].image);
        fs::copy_file(dir / "d.orig", dir / "d.img", fs::copy_options::overwrite_existing);
    }
    if (outcome == Boot::Ended) {
        FatVolume d = ReadVolume((dir / "d.img").string());
        auto res = d.entries.find("RESULT.BIN");
        // The length and the "TWFD" at the front are checked before the fixed offsets below are
        // used.
        if (res == d.entries.end() || res->second.data.size() != ResultSize ||
            res->second.data.compare(0, 4, "TWFD") != 0) {
            r.error = "no RESULT.BIN on D:";
        } else {
            const std::string& data = res->second.data;
            std::string bda = data.substr(ResultBda, 256);
            // 0xFFFF stands for a program that could not be started and becomes -1; otherwise the
            // low byte is the exit code, 0 to 255.
            r.exitCode = Word(data, 4) == 0xFFFF ? -1 : static_cast<uint8_t>(data[4]);
            if (r.exitCode < 0) r.error = "FDRUN could not start " + o.program;
            r.cells = data.substr(ResultScreen, 4000);
            r.cursorCol = static_cast<uint8_t>(bda[0x50]);
            r.cursorRow = static_cast<uint8_t>(bda[0x51]);
            // The cursor's last and first line. It counts as hidden when bit 5 of the first line
            // is set, when that line is 8 or more, or when it lies below the last: 6 to 7 is
            // visible, a start of 0x20 is not.
            uint8_t end = static_cast<uint8_t>(bda[0x60]), start = static_cast<uint8_t>(bda[0x61]);
            r.cursorHidden = (start & 0x20) || (start & 0x1F) >= 8 || (start & 0x1F) > end;
            r.ring = RingOf(bda);
            r.finished = r.error.empty();
        }
        auto calls = d.entries.find("CALLS.TXT");
        // Taken even when RESULT.BIN was refused, as the calls may show how far the program came.
        if (calls != d.entries.end()) r.calls = calls->second.data;
    }
    // A used-up script and a power cut are reported by their own flags, not as errors.
    if (!r.finished && r.error.empty() && !r.keysExhausted && !r.poweredOff)
        r.error = "the program did not end";
    r.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    // With TW_FREEDOS_KEEP set to anything, the directory stays with its images and qemu.log for a
    // look afterwards.
    if (!std::getenv("TW_FREEDOS_KEEP")) twtest::RemoveTree(top);
    return r;
}

} // namespace fdtest
