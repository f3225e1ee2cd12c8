// File attributes of the virtual machine (43h). Read-only is the host's
// owner write bit; hidden, system and archive live in the extended attribute
// user.DOSATTRIB as hex text ("0x22"), as other DOS layers on Linux keep
// them, or, where the filesystem takes no user attributes, in a table kept
// for the run.
#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <utility>

#include "platform/dos.h"
#include "platform/host/machine/attrs.h"
#include "platform/host/machine/drives.h"
#include "platform/host/machine/log.h"
#include "platform/host/machine/machine.h"
#include "platform/host/machine/names.h"

namespace host::dosfs {
namespace {

const char AttrName[] = "user.DOSATTRIB";
std::map<std::pair<dev_t, ino_t>, uint8_t> fallback;
bool tableOnly = false;

// What a file or directory keeps outside its mode bits.
uint8_t KeptBits(bool isDir) {
    return isDir ? DosAttrReadOnly | DosAttrHidden | DosAttrSystem | DosAttrArchive
                 : DosAttrHidden | DosAttrSystem | DosAttrArchive;
}

} // namespace

uint8_t StoredAttrBits(const std::string& path, int fd, const struct stat& st, bool isDir) {
    auto it = fallback.find({st.st_dev, st.st_ino});
    if (it != fallback.end()) return it->second;
    uint8_t def = isDir ? 0 : DosAttrArchive;
    if (tableOnly) return def;
    char text[64];
    ssize_t n = fd >= 0 ? fgetxattr(fd, AttrName, text, sizeof text - 1)
                        : getxattr(path.c_str(), AttrName, text, sizeof text - 1);
    if (n < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return def;
    text[n] = 0;
    char* end;
    unsigned long v = std::strtoul(text + 2, &end, 16);
    if (end == text + 2) return def;
    return static_cast<uint8_t>(v) & KeptBits(isDir);
}

void StoreAttrBits(const std::string& path, int fd, const struct stat& st, bool isDir,
                   uint8_t attr) {
    attr &= KeptBits(isDir);
    if (StoredAttrBits(path, fd, st, isDir) == attr) return;
    char text[8];
    int n = std::snprintf(text, sizeof text, "0x%x", attr);
    int r = tableOnly ? -1
            : fd >= 0 ? fsetxattr(fd, AttrName, text, n, 0)
                      : setxattr(path.c_str(), AttrName, text, n, 0);
    if (r != 0) fallback[{st.st_dev, st.st_ino}] = attr;
}

uint8_t EntryAttr(const Entry& e) {
    uint8_t a = StoredAttrBits(e.path, -1, e.st, e.isDir);
    if (e.isDir) return a | DosAttrDirectory;
    if (!(e.st.st_mode & S_IWUSR)) a |= DosAttrReadOnly;
    return a;
}

void ForgetAttrs(const struct stat& st) {
    fallback.erase({st.st_dev, st.st_ino});
}
void ResetAttrs() {
    fallback.clear();
    tableOnly = false;
}
void KeepAttrsInTable(bool on) {
    tableOnly = on;
}

bool SetWritable(const std::string& path, bool writable) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    mode_t m = st.st_mode & 07777;
    m = writable ? m | S_IWUSR : m & ~(S_IWUSR | S_IWGRP | S_IWOTH);
    return m == (st.st_mode & 07777) || chmod(path.c_str(), m) == 0;
}

} // namespace host::dosfs

using namespace host::dosfs;

int16_t Int21GetAttr(const char* name) {
    host::NoteBusy();
    Resolved r;
    if (int16_t e = Resolve(name, r)) return e;
    if (r.wild) return -DosErrFileNotFound;
    if (r.IsRoot()) return DosAttrDirectory;
    if (!r.exists) return -DosErrFileNotFound;
    return EntryAttr(r.entry);
}

static int16_t SetAttr(const char* name, uint16_t attr) {
    Resolved r;
    if (int16_t e = Resolve(name, r)) return e;
    if (r.wild) return -DosErrFileNotFound;
    if (!r.exists) return -DosErrFileNotFound;
    if (attr & ~(DosAttrReadOnly | DosAttrHidden | DosAttrSystem | DosAttrArchive) || r.IsRoot() ||
        DriveAt(r.drive).readOnly)
        return -DosErrAccessDenied;
    if (int16_t e = ChangeRefused(r.drive)) return e;
    const Entry& e = r.entry;
    if (!e.isDir && !SetWritable(e.path, !(attr & DosAttrReadOnly))) return -DosErrAccessDenied;
    StoreAttrBits(e.path, -1, e.st, e.isDir, static_cast<uint8_t>(attr));
    return 0;
}

int16_t Int21SetAttr(const char* name, uint16_t attr) {
    host::NoteBusy();
    LogTarget t = LogTargetOf(name);
    int16_t r = SetAttr(name, attr);
    char bits[8];
    std::snprintf(bits, sizeof bits, " %02Xh", attr & 0xFF);
    LogOp(t, "attributes", r, bits);
    return r;
}
