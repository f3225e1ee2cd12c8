/*
 * Gives a harness a clean virtual DOS machine on a temporary host directory and runs the installer
 * on it with scripted keys. The directory is made on first use, emptied before each input and
 * removed at exit. An input calls FreshMachine first, as that empties the drive, then PutFile to
 * lay out its files, then RunInstaller. Trouble in setting up aborts the process, so it shows as a
 * crash and not as a result.
 */
#include "fuzz/machine.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "mkrelease/image.h"
#include "platform/entry.h"
#include "platform/host/console/keyscript.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "platform/host/programs/reset.h"

namespace twfuzz {
namespace fs = std::filesystem;
namespace {

// A C string, so that it outlives the exit handlers that remove it.
char driveDir[256];

void MakeDriveDir() {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    // A base too long for driveDir cuts off the XXXXXX that mkdtemp needs, so it fails and the
    // process aborts.
    std::snprintf(driveDir, sizeof driveDir, "%s/tw-fuzz-XXXXXX", base ? base : "/tmp");
    if (!mkdtemp(driveDir)) {
        std::perror("tw-fuzz: cannot make the drive directory");
        std::abort();
    }
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(driveDir, ec);
    });
}

// Removes everything below dir, also where a run took the write bits away.
void Empty(const std::string& dir) {
    std::error_code ec;
    // A directory gets its owner bits while the iterator stands on it, before increment opens it.
    // Links are left out because permissions would follow them, perhaps out of the drive.
    for (auto it = fs::recursive_directory_iterator(dir, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);
}

} // namespace

const std::string& DriveDir() {
    // The comma runs MakeDriveDir before driveDir is copied into the string, and the static does
    // so once per process.
    static const std::string dir = (MakeDriveDir(), driveDir);
    return dir;
}

void FreshMachine() {
    host::ResetMachine(false);
    Empty(DriveDir());
    std::string error;
    if (!host::MapDrive('C', DriveDir(), &error) || !host::SetStart("C:\\", &error)) {
        std::fprintf(stderr, "tw-fuzz: %s\n", error.c_str());
        std::abort();
    }
    host::SetProgramPath("C:\\TW-150.EXE");
    // DOS programs stay bad commands: an input is run in microseconds, not
    // in a DOSBox of its own.
    host::SetDosEngine("");
}

void PutFile(const std::string& rel, const void* data, size_t size) {
    fs::path p = fs::path(DriveDir()) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void PutFile(const std::string& rel, const std::string& bytes) {
    PutFile(rel, bytes.data(), bytes.size());
}

const std::vector<uint8_t>& SampleImage() {
    static const std::vector<uint8_t> image = [] {
        relimage::Files files;
        for (int i = 1; i <= ReleaseEntryCount; ++i) {
            // Entries count from 1 and the array from 0, so entry 1 fills files[0].
            std::string text = relimage::NameOf(i) + " of the fuzzed release\r\n";
            files[i - 1].assign(text.begin(), text.end());
        }
        return relimage::Build(relimage::DefaultStub(), files, 150);
    }();
    return image;
}

int RunInstaller(const std::string& keys) {
    std::vector<host::ScriptKey> script;
    std::string error;
    if (!host::ParseKeyScript(keys, &script, &error)) {
        std::fprintf(stderr, "tw-fuzz: %s\n", error.c_str());
        std::abort();
    }
    host::ScriptKeySource source(script);
    host::SetKeySource(&source);
    int code = -1;
    try {
        InstallerMain(); // ends only through the DOS exit
    } catch (const host::MachineExit& e) {
        code = e.code;
    } catch (const host::KeysExhausted&) {
        code = -1;
    }
    // The source lives on this stack frame, so the machine must let go of it before the return.
    host::SetKeySource(nullptr);
    return code;
}

} // namespace twfuzz
