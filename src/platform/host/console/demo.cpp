// tw-150 --demo: the demo release copied into a directory of the user's.
#include "platform/host/console/demo.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace host {
namespace fs = std::filesystem;

// Finds the two release files and lays them out in a directory that serves as the demo's drive C.
// LayOutDemo refuses a target within the installed tree, replaces both files in DL on each run,
// and writes TARNWICK.INS only when that file remembers no directory. The file system calls that
// take an error_code report through it instead of throwing.
std::string DemoRelease() {
    std::error_code ec;
    // Both files must be there; an error, such as a missing directory, counts as not there.
    auto holds = [&](const fs::path& dir) {
        return fs::is_regular_file(dir / "TW-150.EXE", ec) &&
               fs::is_regular_file(dir / "TW-150.ZIP", ec);
    };
    // The link names the running program: PREFIX/bin/tw-150 loses two components to give PREFIX.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path installed = self.parent_path().parent_path() / "share/tw150/demo";
        if (holds(installed)) return installed.string();
    }
#ifdef TW_DEMO_RELEASE
    if (holds(TW_DEMO_RELEASE)) return TW_DEMO_RELEASE;
#endif
    return "";
}

std::string DefaultDemoDirectory() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset.
    return home && *home ? std::string(home) + "/tw-demo" : "tw-demo";
}

namespace {

// The directory the installer remembers to install into: TARNWICK.INS's
// second line ("" without one).
std::string RememberedInstallDir(const fs::path& ins) {
    // A file that is missing or has one line leaves second empty, so both read as nothing
    // remembered. In binary mode the CR of a DOS line stays and is stripped below.
    std::ifstream in(ins, std::ios::binary);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    while (!second.empty() && (second.back() == '\r' || second.back() == ' ')) second.pop_back();
    return second;
}

} // namespace

bool LayOutDemo(const std::string& release, const std::string& dir, std::string* error) {
    std::error_code ec;
    // Nothing is made where the demo is installed (PREFIX/share/tw150).
    std::string r = fs::weakly_canonical(fs::absolute(dir, ec), ec).string();
    // The parent of the release directory is the protected tree. The slash added in the comparison
    // matters: with s = /usr/share/tw150, /usr/share/tw150/x is refused but /usr/share/tw150-mine
    // is not.
    std::string s = fs::canonical(release, ec).parent_path().string();
    if (ec || r == s || r.rfind(s + "/", 0) == 0) {
        *error = "--demo: " + dir + " lies where the demo is installed (" + s +
                 "); name a directory of your own";
        return false;
    }
    fs::path dl = fs::path(dir) / "DL";
    fs::create_directories(dl, ec);
    if (ec) {
        *error = "--demo: cannot make " + dl.string() + ": " + ec.message();
        return false;
    }
    for (const char* name : {"TW-150.EXE", "TW-150.ZIP"}) {
        fs::path to = dl / name;
        // copy_file without options fails on an existing target, so the last run's copy goes
        // first. Removing a file that is not there is no error.
        fs::remove(to, ec);
        if (!fs::copy_file(fs::path(release) / name, to, ec)) {
            *error = "--demo: cannot copy " + (fs::path(release) / name).string() + " to " +
                     to.string() + ": " + ec.message();
            return false;
        }
        // The copy takes over the source's permissions, which may be read-only; the owner gets
        // write access back.
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add,
                        ec);
    }
    // The directory page offers C:\TW, and the next run there is an upgrade.
    fs::path ins = dl / "TARNWICK.INS";
    // DOS names have no case, so a file already there under another spelling is used rather than a
    // second one made beside it.
    for (const auto& e : fs::directory_iterator(dl, ec))
        if (strcasecmp(e.path().filename().c_str(), "TARNWICK.INS") == 0) ins = e.path();
    if (RememberedInstallDir(ins).empty()) {
        std::ofstream out(ins, std::ios::binary | std::ios::trunc);
        out << "C:\\DL\r\nC:\\TW\r\n";
        // Flushing before the test brings a failed write to light here; a failed open shows up in
        // the same test.
        if (!out.flush()) {
            *error = "--demo: cannot write " + ins.string();
            return false;
        }
    }
    return true;
}

} // namespace host
