// Directories of the virtual machine: the current directory of each drive
// as DOS reports it and enters it (3Bh, 47h), directories made (39h), the
// start directory, and the host path of a DOS path.
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/machine/drives.h"
#include "platform/host/machine/log.h"
#include "platform/host/machine/machine.h"
#include "platform/host/machine/names.h"

namespace host::dosfs {
namespace {

// The parts joined with backslashes, with none in front or behind: TW and SAVE give "TW\SAVE", and
// the root gives an empty string. The callers add the drive and the leading backslash where they
// need them.
std::string DirText(const std::vector<DosName>& parts) {
    std::string s;
    for (const DosName& p : parts) {
        if (!s.empty()) s += '\\';
        s += DosNameText(p);
    }
    return s;
}

} // namespace
} // namespace host::dosfs

namespace host {
using namespace dosfs;

// A path without a colon in second place is looked up on the current drive. The drive and the
// directory change only after both checks, so a failed call leaves the old start as it was.
bool SetStart(const std::string& dosPath, std::string* error) {
    Resolved r;
    int d = dosPath.size() >= 2 && dosPath[1] == ':' ? DriveIndex(dosPath[0]) : CurrentDriveIndex();
    if (d < 0 || !DriveAt(d).mapped) {
        if (error) *error = "drive not mapped: " + dosPath;
        return false;
    }
    if (Resolve(dosPath.c_str(), r) != 0 || !r.exists || !r.entry.isDir ||
        DirTextLength(r.parts) > MaxDirText) {
        if (error) *error = "no such DOS directory: " + dosPath;
        return false;
    }
    SetCurrentDriveIndex(r.drive);
    DriveAt(r.drive).cwd = r.parts;
    return true;
}

void ChargeDriveGrowth(const DriveUsage& before) {
    ForgetListingsChangedSince(before.since); // the program may have changed them on its own
    DriveUsage now = LimitedDriveUsage();
    // The growth is set from the snapshot, not added to, so what Grow noted between the two
    // measurements is not counted twice. With 1000 grown before and files going from 5000 to 5600
    // bytes, the result is 1600.
    for (int d = 0; d < DriveCount && d < static_cast<int>(before.bytes.size()); ++d) {
        if (!DriveAt(d).limited) continue;
        DriveAt(d).grown = before.grown[d] + static_cast<int64_t>(now.bytes[d]) -
                           static_cast<int64_t>(before.bytes[d]);
    }
}

std::string HostPathOf(const std::string& dosPath) {
    Resolved r;
    if (Resolve(dosPath.c_str(), r) != 0 || r.wild) return "";
    if (r.exists) return r.entry.path;
    // A name that is not there yet gets the path it would have: the host directory of its parent
    // and the name in DOS spelling.
    return r.hostDir + "/" + DosNameText(r.parts.back());
}

std::string CurrentDosDirectory() {
    return std::string(1, static_cast<char>('A' + CurrentDriveIndex())) + ":\\" +
           DirText(DriveAt(CurrentDriveIndex()).cwd);
}

std::string CurrentHostDirectory() {
    return HostPathOf(CurrentDosDirectory());
}

} // namespace host

using namespace host::dosfs;

int16_t Int21CurrentDir(uint8_t drive, char* out) {
    host::NoteBusy();
    int d = DriveOfNumber(drive);
    if (d < 0) return -DosErrInvalidDrive;
    std::string s = DirText(DriveAt(d).cwd);
    // The loop runs to s.size() inclusive to copy the closing zero too. SetStart and
    // Int21ChangeDir hold the text to MaxDirText, which bounds the buffer a caller needs.
    for (size_t i = 0; i <= s.size(); ++i) out[i] = s.c_str()[i];
    return 0;
}

int16_t Int21ChangeDir(const char* name) {
    host::NoteBusy();
    Resolved r;
    if (Resolve(name, r) != 0 || r.wild || !r.exists || !r.entry.isDir ||
        DirTextLength(r.parts) > MaxDirText || (!r.IsRoot() && IsDeviceName(r.parts.back())))
        return -DosErrPathNotFound;
    // Only the named drive's own directory moves; the current drive stays, even when the name
    // gives another letter.
    DriveAt(r.drive).cwd = r.parts;
    return 0;
}

static int16_t MakeDir(const char* name) {
    // DOS makes no directory of a name that ends in a backslash ("C:\TW\");
    // the root itself is there already.
    size_t n = 0;
    while (name[n]) ++n;
    // "\" has one character and "C:\" three with a colon in second place; both go on to Resolve
    // and are refused below because they exist.
    bool root = n == 1 || (n == 3 && name[1] == ':');
    if (n && !root && (name[n - 1] == '\\' || name[n - 1] == '/')) return -DosErrPathNotFound;
    Resolved r;
    if (Resolve(name, r) != 0) return -DosErrPathNotFound;
    if (r.wild || DirTextLength(r.parts) > MaxDirText) return -DosErrPathNotFound;
    if (r.exists || DriveAt(r.drive).readOnly || (!r.IsRoot() && IsDeviceName(r.parts.back())))
        return -DosErrAccessDenied;
    // Asked after the tests above because it records a critical error for a write-protected disk,
    // which a directory that exists already must not cause.
    if (int16_t e = ChangeRefused(r.drive)) return e;
    // A single part means that the new directory lies in the root, where the limit on root entries
    // counts.
    if (r.parts.size() == 1 && RootFull(r.drive)) return -DosErrAccessDenied;
    // On a disk of clusters a directory takes one; a full disk makes none.
    uint32_t cluster = DriveAt(r.drive).cluster;
    if (cluster > 1 && RoomLeft(r.drive) < cluster) return -DosErrAccessDenied;
    std::string path = r.hostDir + "/" + DosNameText(r.parts.back());
    if (mkdir(path.c_str(), 0777) != 0)
        return errno == ENOENT || errno == ENOTDIR                   ? -DosErrPathNotFound
               : errno == EACCES || errno == EPERM || errno == EROFS ? WriteProtectFail()
                                                                     : -DosErrAccessDenied;
    NoteHostEntry(path, true);
    // Charged only once the directory exists, and by the same cluster that LimitedDriveUsage
    // counts for a directory, so both ways of measuring agree.
    if (cluster > 1) Grow(r.drive, cluster);
    return 0;
}

int16_t Int21MakeDir(const char* name) {
    host::NoteBusy();
    LogTarget t = LogTargetOf(name);
    int16_t r = MakeDir(name);
    LogOp(t, "mkdir", r);
    return r;
}
