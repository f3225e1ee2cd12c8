#include "dosbox/driver.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/host/console/keyscript.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A record of READY.COM: "TWRD", sequence word, kind, 0, the BIOS data area,
// the screen.
constexpr size_t RecordBda = 8, RecordScreen = RecordBda + 256, RecordSize = RecordScreen + 4000;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteAll(const fs::path& p, const std::string& data) {
    std::ofstream(p, std::ios::binary) << data;
}

std::vector<std::string> Environment(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string s = *e;
        bool replaced = false;
        for (const std::string& o : overrides)
            if (s.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0) replaced = true;
        if (!replaced) env.push_back(s);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
}

std::vector<char*> CStrings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (std::string& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Starts argv[0] (searched on PATH) with stdin from /dev/null and stdout and
// stderr into log (or a pipe end given as outFd); extraFd becomes fd 3.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& log,
            int outFd = -1, int extraFd = -1) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&fa, outFd, 1);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
    }
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&fa, extraFd, 3);
    std::vector<char*> a = CStrings(argv), e = CStrings(env);
    pid_t pid = -1;
    if (posix_spawnp(&pid, a[0], &fa, nullptr, a.data(), e.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

// Runs a short command to its end (killed after timeout) and returns its
// standard output; *ok tells whether it exited with 0.
std::string Capture(std::vector<std::string> argv, const std::vector<std::string>& env, bool* ok,
                    int timeoutMs = 10000) {
    int fds[2];
    *ok = false;
    if (pipe2(fds, O_CLOEXEC) != 0) return "";
    pid_t pid = Spawn(std::move(argv), env, "", fds[1]);
    close(fds[1]);
    std::string out;
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    bool done = pid <= 0;
    while (!done) {
        char buf[256];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, n);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            done = true;
            *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, n);
        } else if (Clock::now() > deadline) {
            Stop(pid);
            done = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    close(fds[0]);
    return out;
}

bool OnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    for (std::string d; std::getline(dirs, d, ':');)
        if (!d.empty() && access((d + "/" + name).c_str(), X_OK) == 0) return true;
    return false;
}

// Starts Xvfb on a display of its own: a random number, tried again when
// another server holds it. The display is ours once the server's lock file
// names our process and a client can talk to it. -noreset: a server that
// resets when its last client leaves refuses connections meanwhile.
pid_t StartXvfb(const std::string& log, std::string* display) {
    static unsigned salt = static_cast<unsigned>(getpid());
    for (int attempt = 0; attempt < 20; ++attempt) {
        salt = salt * 1103515245u + 12345u + static_cast<unsigned>(attempt);
        std::string d = ":" + std::to_string(100 + (salt >> 8) % 3000);
        pid_t pid = Spawn({"Xvfb", d, "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"},
                          Environment({}), log);
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (pid > 0 && Clock::now() < deadline) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1; // the display was taken
                break;
            }
            bool ok = std::atoi(ReadAll("/tmp/.X" + d.substr(1) + "-lock").c_str()) == pid;
            if (ok) Capture({"xdotool", "getdisplaygeometry"}, Environment({"DISPLAY=" + d}), &ok);
            if (ok) {
                *display = d;
                return pid;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop(pid);
    }
    return -1;
}

uint16_t Word(const std::string& rec, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(rec[at]) | static_cast<uint8_t>(rec[at + 1])
                                                                     << 8);
}

std::vector<uint16_t> RingOf(const std::string& rec) {
    std::vector<uint16_t> ring;
    uint16_t head = Word(rec, RecordBda + 0x1A), tail = Word(rec, RecordBda + 0x1C);
    uint16_t start = Word(rec, RecordBda + 0x80), end = Word(rec, RecordBda + 0x82);
    if (start < 0x1E || end > 0x100 || start >= end) return ring;
    for (int n = 0; head != tail && n < 32; ++n) {
        if (head < start || head >= end) break;
        ring.push_back(Word(rec, RecordBda + head));
        head = static_cast<uint16_t>(head + 2 >= end ? start : head + 2);
    }
    return ring;
}

std::string Batch(const DosboxOptions& o) {
    std::string drive = o.startDirectory.substr(0, 2);
    std::string dir = o.startDirectory.size() > 2 ? o.startDirectory.substr(2) : "\\";
    std::string b = "@echo off\r\nset PATH=D:\\BIN;Z:\\\r\nd:\\ready.com" +
                    std::string(o.timing ? " T" : "") + "\r\n" + drive + "\r\ncd " + dir +
                    "\r\ncls\r\n" + o.command + "\r\n";
    // The exact ERRORLEVEL: the last test that holds is the code itself.
    for (int n = 0; n < 256; ++n)
        b += "if errorlevel " + std::to_string(n) + " set RC=" + std::to_string(n) + "\r\n";
    b += "d:\\ready.com S\r\necho RC %RC%>D:\\RC.TXT\r\n";
    return b;
}

std::string Config(const DosboxOptions& o, const fs::path& d) {
    std::string mount;
    for (const DosboxMount& m : o.drives) {
        mount +=
            std::string("mount ") + m.letter + " \"" + fs::absolute(m.directory).string() + "\"";
        if (m.freeMegabytes > 0) mount += " -freesize " + std::to_string(m.freeMegabytes);
        mount += "\n";
    }
    std::string machine = o.mono ? "hercules" : "svga_s3";
    return "[sdl]\noutput=surface\nfullscreen=false\nautolock=false\n"
           "[dosbox]\nmachine=" +
           machine + "\nmemsize=16\ncaptures=" + (d / "capture").string() +
           "\n"
           "[cpu]\ncore=normal\ncputype=auto\ncycles=fixed " +
           std::to_string(o.cycles) +
           "\n"
           "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
           "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\nmididevice=none\n"
           "[joystick]\njoysticktype=none\n[serial]\nserial1=disabled\nserial2=disabled\n"
           "[dos]\nxms=true\nems=true\numb=true\n"
           "[autoexec]\n" +
           mount + "mount d \"" + d.string() + "\"\nd:\\run.bat\n";
}

// The DOSBox window, and keys typed into it.
struct Session {
    std::vector<std::string> env;
    Clock::time_point dosboxStarted;
    std::string window;

    // Finds the window and gives it the keyboard focus, once.
    bool Focus() {
        if (!window.empty()) return true;
        // Keys typed right after the window appeared were seen to get lost.
        std::this_thread::sleep_until(dosboxStarted + std::chrono::milliseconds(500));
        bool ok = false;
        std::string w = Capture({"xdotool", "search", "--name", "^DOSBox"}, env, &ok);
        window = w.substr(0, w.find('\n'));
        if (window.empty()) return false;
        Capture({"xdotool", "windowfocus", "--sync", window}, env, &ok);
        return true;
    }
    bool Type(const std::vector<std::string>& keys) {
        if (!Focus()) return false;
        std::vector<std::string> argv = {"xdotool", "key", "--delay", "30"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        bool ok = false;
        Capture(argv, env, &ok);
        return ok;
    }
};

} // namespace

std::string DosboxMissingTools() {
    std::string missing;
    for (const char* tool : {"dosbox", "Xvfb", "xdotool"})
        if (!OnPath(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
    return missing;
}

std::string XdotoolKey(uint16_t word) {
    static const struct {
        uint16_t word;
        const char* name;
    } named[] = {
        {0x1C0D, "Return"}, {0x011B, "Escape"}, {0x0E08, "BackSpace"}, {0x0F09, "Tab"},
        {0x4700, "Home"},   {0x4800, "Up"},     {0x4900, "Prior"},     {0x4B00, "Left"},
        {0x4D00, "Right"},  {0x4F00, "End"},    {0x5000, "Down"},      {0x5100, "Next"},
        {0x5200, "Insert"}, {0x5300, "Delete"},
    };
    for (const auto& k : named)
        if (k.word == word) return k.name;
    uint8_t ch = static_cast<uint8_t>(word), scan = static_cast<uint8_t>(word >> 8);
    if (ch == 0 && scan >= 0x3B && scan <= 0x44) return "F" + std::to_string(scan - 0x3A);
    if (ch >= 1 && ch <= 26) return std::string("ctrl+") + static_cast<char>('a' + ch - 1);
    if (ch >= 'a' && ch <= 'z') return std::string(1, static_cast<char>(ch));
    if (ch >= 'A' && ch <= 'Z') return std::string("shift+") + static_cast<char>(ch - 'A' + 'a');
    if (ch >= '0' && ch <= '9') return std::string(1, static_cast<char>(ch));
    // The other printable characters of a US keyboard: the key, and whether
    // it is shifted.
    static const char* const plain = " '-,./;=[\\]`";
    static const char* const plainNames[] = {"space",       "apostrophe", "minus",        "comma",
                                             "period",      "slash",      "semicolon",    "equal",
                                             "bracketleft", "backslash",  "bracketright", "grave"};
    static const char* const shifted = "\"_<>?:+{|}~";
    static const char* const shiftedKeys[] = {"apostrophe", "minus",        "comma", "period",
                                              "slash",      "semicolon",    "equal", "bracketleft",
                                              "backslash",  "bracketright", "grave"};
    static const char* const digits = ")!@#$%^&*(";
    if (ch && std::strchr(plain, ch)) return plainNames[std::strchr(plain, ch) - plain];
    if (ch && std::strchr(shifted, ch))
        return std::string("shift+") + shiftedKeys[std::strchr(shifted, ch) - shifted];
    if (ch && std::strchr(digits, ch))
        return std::string("shift+") + static_cast<char>('0' + (std::strchr(digits, ch) - digits));
    return "";
}

DosboxResult RunInDosbox(const DosboxOptions& o) {
    DosboxResult r;
    auto started = Clock::now();
    std::vector<host::ScriptKey> keys;
    if (!host::ParseKeyScript(o.keys, &keys, &r.error)) return r;
    std::vector<std::string> typed;
    for (const host::ScriptKey& k : keys) {
        typed.push_back(XdotoolKey(k.word));
        if (typed.back().empty() || k.ahead) {
            r.error = "a key that cannot be typed into DOSBox: " + host::KeyNotation(k.word);
            return r;
        }
    }

    char tmpl[] = "/tmp/tw-dosbox.XXXXXX";
    if (!mkdtemp(tmpl)) {
        r.error = "no temporary directory";
        return r;
    }
    fs::path top = tmpl, d = top / "d";
    fs::create_directories(d / "BIN");
    fs::create_directories(top / "home");
    fs::copy_file(fs::path(TW_DOSBOX_TOOLS) / "READY.COM", d / "READY.COM");
    for (const auto& [dosName, hostFile] : o.bin) fs::copy_file(hostFile, d / "BIN" / dosName);
    WriteAll(d / "RUN.BAT", Batch(o));
    WriteAll(top / "dosbox.conf", Config(o, d));
    std::string log = (top / "log.txt").string();

    std::string display;
    pid_t xvfb = StartXvfb(log, &display);
    pid_t dosbox = -1;
    Session s;
    s.env = Environment(
        {"DISPLAY=" + display, "HOME=" + (top / "home").string(), "SDL_AUDIODRIVER=dummy"});
    if (xvfb < 0) r.error = "Xvfb did not start";
    if (r.error.empty())
        dosbox =
            Spawn({"dosbox", "-conf", (top / "dosbox.conf").string(), "-noconsole"}, s.env, log);
    if (r.error.empty() && dosbox < 0) r.error = "dosbox did not start";
    s.dosboxStarted = Clock::now();

    auto deadline = started + std::chrono::seconds(o.timeoutSeconds);
    size_t next = 0;
    unsigned seq = 0;
    bool final = false, exitTyped = false;
    Clock::time_point exitAt;
    while (r.error.empty()) {
        char name[16];
        std::snprintf(name, sizeof name, "S%04X.REC", seq);
        fs::path rec = d / name;
        if (fs::exists(rec)) {
            std::string data = ReadAll(rec);
            ++seq;
            if (data.size() != RecordSize || data.compare(0, 4, "TWRD") != 0) {
                r.error = std::string("a broken record ") + name;
                break;
            }
            std::vector<uint16_t> ring = RingOf(data);
            uint32_t ticks = Word(data, RecordBda + 0x6C) | uint32_t(Word(data, RecordBda + 0x6E))
                                                                << 16;
            // The host time the record was written at: its file's time.
            auto written = fs::last_write_time(rec).time_since_epoch();
            r.events.push_back(
                {data[6], ticks / 18.2065, std::chrono::duration<double>(written).count()});
            if (data[6] == 'K') continue;
            if (data[6] == 'F') {
                final = true;
                r.cells = data.substr(RecordScreen, 4000);
                r.cursorCol = static_cast<uint8_t>(data[RecordBda + 0x50]);
                r.cursorRow = static_cast<uint8_t>(data[RecordBda + 0x51]);
                uint8_t end = static_cast<uint8_t>(data[RecordBda + 0x60]);
                uint8_t start = static_cast<uint8_t>(data[RecordBda + 0x61]);
                // The shape starts below the last scan line of a cell, or
                // after its end, or bit 5 turns it off.
                uint8_t lines = o.mono ? 14 : 8;
                r.cursorHidden = (start & 0x20) || (start & 0x1F) >= lines || (start & 0x1F) > end;
                r.ring = ring;
                continue;
            }
            if (!ring.empty()) continue; // the program takes a key already there
            if (final) {
                // The interpreter's prompt after the batch: end DOSBox.
                if (!exitTyped && !s.Type({"e", "x", "i", "t", "Return"}))
                    r.error = "xdotool failed";
                exitTyped = true;
                exitAt = Clock::now();
                continue;
            }
            ++r.waits;
            r.waitScreens.push_back(data.substr(RecordScreen, 4000));
            if (next == typed.size()) {
                r.keysExhausted = true;
                break;
            }
            if (!s.Type({typed[next++]})) r.error = "xdotool failed";
            continue;
        }
        if (dosbox < 0) break; // it ended and left no record behind
        if (waitpid(dosbox, nullptr, WNOHANG) == dosbox) {
            dosbox = -1;
            continue; // one more look for records written before the end
        }
        // Everything is in once the interpreter was told to exit; should
        // it not, DOSBox is stopped.
        if (exitTyped && Clock::now() > exitAt + std::chrono::seconds(3)) break;
        if (Clock::now() > deadline) {
            r.error = "timed out";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    bool xvfbAlive = xvfb > 0 && waitpid(xvfb, nullptr, WNOHANG) == 0;
    Stop(dosbox);
    Stop(xvfb);

    std::string rc = ReadAll(d / "RC.TXT");
    if (rc.compare(0, 3, "RC ") == 0) r.exitCode = std::atoi(rc.c_str() + 3);
    r.calls = ReadAll(d / "CALLS.TXT");
    r.keysRead = ReadAll(d / "KEYS.BIN");
    r.freeSpace = ReadAll(d / "FREE.BIN");
    // A measuring build of the DOS program (TW_DOS_STACK_REPORT) leaves the
    // deepest use of its stack there: scripts/dos-stack.sh --dynamic
    // collects the figures of every run in the file TW_DOS_STACK_LOG names.
    if (const char* stackLog = std::getenv("TW_DOS_STACK_LOG"))
        std::ofstream(stackLog, std::ios::app) << ReadAll(d / "STACKUSE.TXT");
    r.keysLeft = typed.size() - next;
    r.finished = final && r.exitCode >= 0 && !r.keysExhausted && r.error.empty();
    if (r.error.empty() && !r.finished && !r.keysExhausted) r.error = "the command did not end";
    if (!r.error.empty())
        r.error += " (display " + display + (xvfbAlive ? "" : ", Xvfb had ended") +
                   "; log: " + ReadAll(log) + ")";
    r.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    if (!std::getenv("TW_DOSBOX_KEEP")) fs::remove_all(top);
    return r;
}
