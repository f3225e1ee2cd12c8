// What a DOS child in DOSBox is given, from plain values.
#include "platform/host/programs/dosconfig.h"

#include <algorithm>

namespace host {

std::string ConfigPathProblem(const std::string& path) {
    for (char c : path) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) return "a control character (such as a line end)";
        if (c == '"') return "a double quote";
        if (c == '%') return "a percent sign";
    }
    return "";
}

std::string EnvironmentBlock(const std::vector<std::string>& strings, std::string* why) {
    std::string block;
    for (const std::string& e : strings) {
        size_t eq = e.find('=');
        std::string name = e.substr(0, eq);
        for (char c : e) {
            if (c == '\0' || c == '\r' || c == '\n') {
                const char* what = c == '\0' ? "a NUL" : c == '\r' ? "a CR" : "an LF";
                bool inName = e.find(c) < eq;
                *why = std::string("the environment variable ") + name + "'s " +
                       (inName ? "name" : "value") + " holds " + what +
                       ", which a DOS environment string cannot hold";
                return "";
            }
        }
        block += e;
        block += '\0';
    }
    block += '\0';
    if (block.size() > MaxDosEnvironment) {
        *why = "the environment takes " + std::to_string(block.size()) +
               " bytes, more than the 32,768 of a DOS environment";
        return "";
    }
    return block;
}

std::string AbsoluteDosPath(const std::string& dosPath, const std::string& cwd) {
    if (dosPath.size() >= 2 && dosPath[1] == ':') return dosPath;
    if (!dosPath.empty() && dosPath[0] == '\\') return cwd.substr(0, 2) + dosPath;
    return cwd + (!cwd.empty() && cwd.back() == '\\' ? "" : "\\") + dosPath;
}

std::string SizeOption(uint64_t room) {
    uint64_t bestSpc = 1, bestFree = 0;
    for (uint64_t spc = 1; spc <= 128; ++spc) {
        uint64_t free = std::min<uint64_t>(65535, room / (512 * spc));
        if (512 * spc * free > 512 * bestSpc * bestFree) bestSpc = spc, bestFree = free;
    }
    return " -size 512," + std::to_string(bestSpc) + ",65535," + std::to_string(bestFree);
}

namespace {

std::string Quoted(const std::string& hostDir) {
    return "\"" + hostDir + "\"";
}

} // namespace

std::string DosboxConfig(const std::vector<DosboxMount>& mounts, const std::string& dir, char own) {
    std::string lines;
    for (const DosboxMount& m : mounts)
        lines += std::string("mount ") + m.letter + " " + Quoted(m.hostDir) +
                 (m.limited ? SizeOption(m.room) : "") + "\n";
    return "[sdl]\nfullscreen=false\noutput=surface\nautolock=false\nmapperfile=" + dir +
           "/mapper.map\n"
           "[dosbox]\nmachine=svga_s3\nmemsize=16\ncaptures=" +
           dir +
           "/capture\n"
           "[cpu]\ncore=auto\ncputype=auto\ncycles=max\n"
           "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
           "[sblaster]\nsbtype=none\n[gus]\ngus=false\n[midi]\nmpu401=none\nmididevice=none\n"
           "[joystick]\njoysticktype=none\n[serial]\nserial1=disabled\nserial2=disabled\n"
           "[dos]\nxms=true\nems=true\numb=true\n[ipx]\nipx=false\n"
           "[autoexec]\n" +
           lines + "mount " + own + " " + Quoted(dir + "/drive") + "\nconfig -securemode\n" + own +
           ":\n\\LAUNCH.COM\nexit\n";
}

std::string ControlFile(const std::string& program, const std::string& cwd, bool outputToNul,
                        bool hasInput, char own) {
    std::string d = std::string(1, own) + ":\\";
    std::string out = outputToNul ? "NUL" : d + "OUT.TXT";
    std::string in = hasInput ? d + "IN.TXT" : "";
    return program + '\0' + cwd + '\0' + out + '\0' + in + '\0';
}

std::string TailFile(const std::string& tail) {
    return std::string(1, static_cast<char>(tail.size())) + tail + '\r';
}

std::vector<std::string> EngineEnvironment(const std::vector<std::string>& hostEnv,
                                           const std::string& home) {
    std::vector<std::string> env;
    for (const std::string& s : hostEnv) {
        std::string name = s.substr(0, s.find('='));
        if (name == "HOME" || name.rfind("SDL_", 0) == 0 || name.rfind("XDG_", 0) == 0 ||
            name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "XAUTHORITY")
            continue;
        env.push_back(s);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    return env;
}

bool PathInside(const std::string& root, const std::string& path) {
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

std::vector<std::string> SandboxArgs(const std::string& bwrap, const SandboxPlan& plan) {
    std::vector<std::string> a = {bwrap,       "--unshare-all", "--die-with-parent",
                                  "--ro-bind", "/usr",          "/usr",
                                  "--dev",     "/dev",          "--proc",
                                  "/proc"};
    if (plan.tmpDir.empty())
        a.insert(a.end(), {"--tmpfs", "/tmp"});
    else
        a.insert(a.end(), {"--bind", plan.tmpDir, "/tmp"});
    a.insert(a.end(), {"--dir", "/var", "--symlink", "../tmp", "/var/tmp"});
    for (const RootEntry& top : plan.tops) {
        if (!top.linkTarget.empty())
            a.insert(a.end(), {"--symlink", top.linkTarget, top.path});
        else
            a.insert(a.end(), {"--ro-bind", top.path, top.path});
    }
    for (const char* etc : {"/etc/ld.so.cache", "/etc/localtime"})
        a.insert(a.end(), {"--ro-bind-try", etc, etc});
    if (!plan.binary.empty() && !PathInside("/usr", plan.binary))
        a.insert(a.end(), {"--ro-bind", plan.binary, plan.binary});
    std::vector<SandboxBind> binds = plan.binds;
    std::stable_sort(binds.begin(), binds.end(), [](const SandboxBind& x, const SandboxBind& y) {
        return x.path < y.path; // a directory before what lies in it
    });
    for (const SandboxBind& b : binds)
        a.insert(a.end(), {b.writable ? "--bind" : "--ro-bind", b.path, b.path});
    a.insert(a.end(), {"--remount-ro", "/dev", "--remount-ro", "/", "--chdir", "/", "--"});
    return a;
}

} // namespace host
