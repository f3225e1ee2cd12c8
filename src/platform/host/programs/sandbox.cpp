// The sandbox DOSBox runs in: tried once, with the arguments DOSBox gets.
#include "platform/host/programs/sandbox.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/host/machine/cp437.h"
#include "platform/host/programs/rundirs.h"
#include "platform/host/programs/supervise.h"
#include "platform/host/unique_fd.h"

namespace host {
namespace {

namespace stdfs = std::filesystem;

std::string sandbox = "bwrap";
// The answer for the binary named in sandbox. It leaves Untried only in TrySandbox and goes back
// only in SetDosSandbox.
enum class SandboxState { Untried, Works, Fails } sandboxState = SandboxState::Untried;
bool installed = false;   // the binary is there (it may still not run)
std::string sandboxWhy;   // why it fails
bool noticeGiven = false; // the note on that was taken

// A file of the run's own in the temporary directory for what the trial
// says; "" when none could be made.
std::string TemporaryLog() {
    // mkstemp puts the name it chose into pattern in place, so pattern is the file's real path
    // afterwards. The descriptor closes on return but the file stays; TrySandbox unlinks it.
    std::string pattern = TemporaryDirectory() + "/tw-bwrap-XXXXXX";
    UniqueFd fd(mkstemp(pattern.data()));
    return fd ? pattern : "";
}

std::string FirstLineOf(const std::string& path) {
    if (path.empty()) return "";
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "";
    // Only the first 255 bytes of a longer line are kept; an empty or unreadable file gives "".
    char line[256] = {};
    bool got = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    std::string s = got ? line : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Whether bubblewrap runs here: a sandbox as DOSBox's gets it, running
// /usr/bin/true (or the shell's true).
void TrySandbox() {
    // One trial serves all later calls, a failed one too, so installing the binary during a run
    // changes nothing until SetDosSandbox is called.
    if (sandboxState != SandboxState::Untried) return;
    std::string bwrap = FindProgram(sandbox);
    installed = !bwrap.empty();
    if (bwrap.empty()) {
        sandboxState = SandboxState::Fails;
        sandboxWhy =
            sandbox.empty() ? "no sandbox is set" : "bubblewrap (" + sandbox + ") is not installed";
        return;
    }
    // The path must exist on the host, as the sandbox runs the host's own program; hosts without
    // /usr/bin/true get /bin/true.
    std::string truth = access("/usr/bin/true", X_OK) == 0 ? "/usr/bin/true" : "/bin/true";
    SandboxPlan plan;
    plan.tops = HostRootEntries();
    plan.binary = truth;
    // The trial shares SandboxArgs with the real runs, so a host that refuses one of those
    // arguments fails here rather than at a DOS program.
    std::vector<std::string> args = SandboxArgs(bwrap, plan);
    args.push_back(truth);
    std::string log = TemporaryLog();
    Supervised trial;
    bool ok = trial.Start(args, {}, log);
    // A trial that could not be started counts as status -1, and any exit status but 0 is a
    // failure too.
    int status = ok ? trial.Wait() : -1;
    ok = ok && status == 0;
    sandboxState = ok ? SandboxState::Works : SandboxState::Fails;
    if (!ok) {
        // The log has to be read before it is unlinked below; its first line becomes the reason in
        // the notice.
        std::string said = FirstLineOf(log);
        sandboxWhy =
            bwrap + " is installed but cannot make the sandbox here" +
            (said.empty() ? " (user namespaces may be turned off)" : ": it says \"" + said + "\"");
    }
    if (!log.empty()) unlink(log.c_str());
}

std::string Upper(const std::string& s) {
    return UpperAscii(s);
}

// The DOS path of a host path below a drive's root ("C:\TW\TW.EXE").
std::string DosPathBelow(char letter, const std::string& root, const std::string& path) {
    // Skips the root and the slash behind it, so root must not end in a slash: with root
    // /home/u/c, the path /home/u/c/tw/x.exe gives C:\TW\X.EXE, and the root itself gives C:\.
    std::string rel = path.size() > root.size() ? path.substr(root.size() + 1) : "";
    for (char& c : rel)
        if (c == '/') c = '\\';
    return std::string(1, letter) + ":\\" + Upper(rel);
}

} // namespace

void SetDosSandbox(const std::string& program) {
    sandbox = program;
    // The next question runs a new trial. installed needs no reset: TrySandbox sets it before the
    // state can become Fails, and the notice reads it only then.
    sandboxState = SandboxState::Untried;
    sandboxWhy.clear();
    noticeGiven = false;
}

bool DosSandboxWorks() {
    TrySandbox();
    return sandboxState == SandboxState::Works;
}

std::string DosSandboxBinary() {
    return DosSandboxWorks() ? FindProgram(sandbox) : "";
}

std::string TakeDosSandboxNotice() {
    // Asking before any trial, or when the sandbox works, does not use the notice up; a failure
    // found later is still reported.
    if (noticeGiven || sandboxState != SandboxState::Fails) return "";
    noticeGiven = true;
    std::string hint = installed
                           ? "; allow it user namespaces (or run where they are on: never "
                             "inside a chroot, where the kernel refuses them) to confine DOSBox "
                             "to the mapped drives"
                           : "; install bubblewrap (Debian's bubblewrap) to confine DOSBox to the "
                             "mapped drives";
    return "DOS programs ran in DOSBox without a sandbox: " + sandboxWhy +
           ". DOSBox still ran in its secure mode (no MOUNT, IMGMOUNT or BOOT), and a DOS "
           "program is refused while a drive holds a symbolic link leading out of it" +
           hint;
}

std::vector<RootEntry> HostRootEntries() {
    std::vector<RootEntry> tops;
    for (const char* top : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        struct stat st;
        if (lstat(top, &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            char target[256];
            // readlink writes no terminating zero, so the string is built from the length it
            // returned.
            ssize_t n = readlink(top, target, sizeof target - 1);
            if (n > 0) tops.push_back({top, std::string(target, static_cast<size_t>(n))});
        } else if (S_ISDIR(st.st_mode)) {
            // An empty target marks a real directory, as opposed to a link to be made again with
            // its target.
            tops.push_back({top, ""});
        }
    }
    return tops;
}

std::string DriveProblem(char letter, const std::string& root, bool links) {
    // The directory keeps its host spelling and only the name is put in upper case, so readme.txt
    // and README.TXT clash in one directory but not in two different ones.
    std::map<std::string, std::string> seen; // directory/UPPER NAME -> host name
    std::error_code ec;
    // The iterator does not descend into directories that are symbolic links, so each link is
    // judged as an entry and the walk stays within the drive's own tree. The error codes keep it
    // from throwing.
    for (stdfs::recursive_directory_iterator
             it(root, stdfs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        const stdfs::path& p = it->path();
        std::string name = p.filename().string();
        std::string dir = p.parent_path().string();
        // emplace leaves an existing entry alone, so on a clash at->second is still the host name
        // met first, and the message can give both.
        auto [at, fresh] = seen.emplace(dir + "/" + Upper(name), name);
        if (!fresh)
            return "the directory " + DosPathBelow(letter, root, dir) + " (" + dir +
                   ") holds both " + at->second + " and " + name +
                   ", two host names for the one DOS name " + Upper(name);
        std::error_code lec;
        if (links && it->is_symlink(lec)) {
            // The link is resolved to its target before the comparison, since its own path is
            // inside the root in any case. One that cannot be resolved is treated as leading out.
            stdfs::path target = stdfs::weakly_canonical(p, lec);
            if (lec || !PathInside(root, target.string()))
                return DosPathBelow(letter, root, p.string()) + " (" + p.string() +
                       ") is a symbolic link that leads out of drive " + letter + ": (to " +
                       (lec ? std::string("a path that cannot be resolved") : target.string()) +
                       "), and without bubblewrap DOSBox would follow it";
        }
    }
    return "";
}

} // namespace host
