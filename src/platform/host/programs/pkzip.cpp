// The machine's archiver on libzip.
#include "platform/host/programs/pkzip.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include "platform/dos.h"
#include "platform/host/machine/beneath.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"
#include "platform/host/unique_fd.h"

namespace host {
namespace {

struct Member {
    std::string dosPath; // as found: the pattern's directory and the name
    std::string name;    // the DOS name, stored in the archive
    uint16_t time, date;
    uint8_t attr;
};

// The directory part of a DOS path with its last separator: "C:\X\*.AUT" -> "C:\X\".
std::string DirectoryOf(const std::string& path) {
    size_t cut = path.find_last_of("\\:");
    return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

void Say(const StdOut& out, const std::string& line) {
    WriteStdOut(out, line + "\r\n");
}

std::vector<std::string> notes; // the names left out, for TakeArchiverNotes

std::string FullDosPath(const std::string& dosPath) {
    if (dosPath.size() >= 2 && dosPath[1] == ':') return dosPath;
    std::string cwd = CurrentDosDirectory();
    if (!dosPath.empty() && dosPath[0] == '\\') return cwd.substr(0, 2) + dosPath;
    return cwd + (cwd.back() == '\\' ? "" : "\\") + dosPath;
}

// How many names of the directory dirFd lead to the file st.
nlink_t NamesHere(int dirFd, const struct stat& st) {
    UniqueFd fd(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    DIR* d = fd ? fdopendir(fd.Get()) : nullptr;
    if (!d) return 0;
    fd.Release(); // the directory stream owns it now
    nlink_t n = 0;
    while (dirent* e = readdir(d)) {
        struct stat est;
        if (fstatat(dirfd(d), e->d_name, &est, AT_SYMLINK_NOFOLLOW) == 0 &&
            est.st_dev == st.st_dev && est.st_ino == st.st_ino)
            ++n;
    }
    closedir(d);
    return n;
}

// A member's bytes, read through no link: "" when they were read, else why
// the member is left out. A symbolic link, or a file that also has a name
// outside its directory (a hard link), is never packed: what it holds
// belongs to another file.
std::string ReadMember(const std::string& dosPath, std::string& data) {
    std::string host = HostPathOf(dosPath);
    char letter = dosPath.size() >= 2 && dosPath[1] == ':' ? dosPath[0] : CurrentDosDirectory()[0];
    size_t slash = host.rfind('/');
    if (host.empty() || slash == std::string::npos) return "it cannot be read";
    UniqueFd dir = dosfs::OpenDirBeneath(DriveRoot(letter), host.substr(0, slash));
    UniqueFd file(dir ? dosfs::OpenLeaf(dir.Get(), host.substr(slash + 1), O_RDONLY | O_NONBLOCK, 0)
                      : -1);
    if (!file && errno == ELOOP) return "a symbolic link";
    struct stat st;
    if (!file || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return "it cannot be read";
    if (st.st_nlink > 1 && NamesHere(dir.Get(), st) < st.st_nlink)
        return "a hard link of a file with a name outside its directory";
    char buf[32768];
    ssize_t n;
    while ((n = read(file.Get(), buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "it cannot be read";
        data.append(buf, static_cast<size_t>(n));
    }
    return "";
}

// Every ordinary file that matches one of the patterns, each once.
std::vector<Member> Matches(const std::vector<std::string>& patterns,
                            const std::string& archiveHost) {
    std::vector<Member> found;
    for (const std::string& pattern : patterns) {
        std::string dir = DirectoryOf(pattern);
        DosFindRecord rec;
        for (int16_t r = Int21FindFirst(pattern.c_str(), 0, &rec); r >= 0;
             r = Int21FindNext(&rec)) {
            Member m{dir + rec.name, rec.name, rec.time, rec.date, rec.attr};
            bool seen = HostPathOf(m.dosPath) == archiveHost;
            for (const Member& f : found) seen = seen || f.dosPath == m.dosPath;
            if (!seen) found.push_back(m);
        }
    }
    return found;
}

// The whole file through DOS handles; false when it cannot be read.
bool ReadDosFile(const std::string& dosPath, std::string& data) {
    int16_t h = Int21Open(dosPath.c_str(), DosOpenReadOnly);
    if (h < 0) return false;
    char buf[32768];
    int32_t n;
    while ((n = Int21Read(h, buf, sizeof buf)) > 0) data.append(buf, static_cast<size_t>(n));
    Int21Close(h);
    return n == 0;
}

// What a libzip source kept holds once the archive was closed into it.
bool SourceBytes(zip_source_t* src, std::string& data) {
    if (zip_source_open(src) < 0) return false;
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_source_read(src, buf, sizeof buf)) > 0)
        data.append(buf, static_cast<size_t>(n));
    zip_source_close(src);
    return n == 0;
}

enum class Written { Whole, DiskFull, Failed };

// Creates the file and writes data through DOS handles; a write that DOS
// cuts short is a full disk.
Written WriteDosFile(const std::string& dosPath, const std::string& data) {
    int16_t h = Int21Create(dosPath.c_str(), DosAttrArchive);
    if (h < 0) return Written::Failed;
    Written result = Written::Whole;
    for (size_t at = 0; at < data.size();) {
        uint16_t piece = static_cast<uint16_t>(data.size() - at < 32768 ? data.size() - at : 32768);
        int32_t n = Int21Write(h, data.data() + at, piece);
        if (n < 0) {
            result = Written::Failed;
            break;
        }
        at += static_cast<size_t>(n);
        if (n < piece) {
            result = Written::DiskFull;
            break;
        }
    }
    if (Int21Close(h) < 0 && result == Written::Whole) result = Written::Failed;
    return result;
}

// A name for the archive's successor in dir that no file bears yet.
std::string TemporaryName(const std::string& dir) {
    for (int n = 0;; ++n) {
        std::string name = dir + "PKZ" + std::to_string(n) + ".$$$";
        if (Int21GetAttr(name.c_str()) < 0 || n == 99999) return name;
    }
}

// Adds each member to the archive za from its bytes, read into kept
// (which must outlive the archive's close), or says why it left it out.
void AddMembers(zip_t* za, const std::vector<Member>& members, const std::string& archive,
                const StdOut& out, std::vector<std::string>& kept) {
    for (size_t k = 0; k < members.size(); ++k) {
        const Member& m = members[k];
        std::string why = ReadMember(m.dosPath, kept[k]);
        if (!why.empty()) {
            std::string dos = UpperAscii(FullDosPath(m.dosPath));
            notes.push_back("PKZIP left " + dos + " out of " + UpperAscii(archive) + ": " + why);
            LogLeftOut("not archived", m.dosPath, why);
            Say(out, "  Skipping: " + m.name + " (" + why + ")");
            continue;
        }
        zip_source_t* src = zip_source_buffer(za, kept[k].data(), kept[k].size(), 0);
        zip_int64_t idx =
            src ? zip_file_add(za, m.name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_CP437) : -1;
        if (idx < 0) {
            if (src) zip_source_free(src);
            Say(out, "  Skipping: " + m.name);
            continue;
        }
        zip_uint64_t i = static_cast<zip_uint64_t>(idx);
        zip_file_set_dostime(za, i, m.time, m.date, 0);
        zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_DOS, m.attr);
        Say(out, "  Adding: " + m.name);
    }
}

// The archive's new bytes: built in memory from what it held (old) and the
// members. ArchiverDone, or the exit code of what failed, said on out; a new
// archive that fails is deleted again.
int BuildArchive(const std::string& archive, bool isNew, const std::string& old,
                 const std::vector<Member>& members, const StdOut& out, std::string& bytes) {
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* image =
        zip_source_buffer_create(old.empty() ? nullptr : old.data(), old.size(), 0, &zerr);
    zip_t* za = nullptr;
    if (image) {
        zip_source_keep(image);
        za = zip_open_from_source(image, old.empty() ? ZIP_CREATE | ZIP_TRUNCATE : ZIP_CREATE,
                                  &zerr);
    }
    zip_error_fini(&zerr);
    if (!za) {
        if (image) zip_source_free(image);
        if (isNew) Int21Delete(archive.c_str());
        Say(out, "PKZIP: " + UpperAscii(archive) + " is not a ZIP archive");
        return ArchiverBadArchive;
    }
    Say(out, (isNew ? "Creating ZIP: " : "Updating ZIP: ") + UpperAscii(archive));
    std::vector<std::string> kept(members.size()); // their bytes, until the archive is closed
    AddMembers(za, members, archive, out, kept);
    bool built = zip_close(za) == 0 && SourceBytes(image, bytes);
    if (!built) zip_discard(za);
    zip_source_free(image);
    if (!built) {
        if (isNew) Int21Delete(archive.c_str());
        Say(out, "PKZIP: cannot write " + UpperAscii(archive));
        return ArchiverWriteFailed;
    }
    return ArchiverDone;
}

// Writes the archive's bytes through DOS handles, so that every write meets
// the room of its drive as it happens and a full disk stops it as on DOS.
int WriteArchive(const std::string& archive, bool isNew, const std::string& bytes,
                 const StdOut& out) {
    // A new archive is written in place; an old one is kept until its
    // successor is whole, as a temporary file beside it.
    std::string target = isNew ? archive : TemporaryName(DirectoryOf(archive));
    switch (WriteDosFile(target, bytes)) {
    case Written::Whole: break;
    case Written::DiskFull:
        Int21Delete(target.c_str());
        Say(out, "PKZIP: disk full, " + UpperAscii(archive) + " not written");
        return ArchiverDiskFull;
    case Written::Failed:
        Int21Delete(target.c_str());
        Say(out, "PKZIP: cannot write " + UpperAscii(archive));
        return ArchiverWriteFailed;
    }
    if (target != archive &&
        (Int21Delete(archive.c_str()) < 0 || Int21Rename(target.c_str(), archive.c_str()) < 0)) {
        Int21Delete(target.c_str());
        Say(out, "PKZIP: cannot write " + UpperAscii(archive));
        return ArchiverWriteFailed;
    }
    return ArchiverDone;
}

} // namespace

std::vector<std::string> TakeArchiverNotes() {
    std::vector<std::string> taken;
    taken.swap(notes);
    return taken;
}

int RunArchiver(const std::vector<std::string>& args, const StdOut& out) {
    std::string archive;
    std::vector<std::string> patterns;
    for (const std::string& a : args) {
        if (a.empty() || a[0] == '-') continue;
        if (archive.empty())
            archive = a;
        else
            patterns.push_back(a);
    }
    if (archive.empty()) {
        Say(out, "Usage: PKZIP archive[.ZIP] [pattern ...]");
        return ArchiverUsage;
    }
    if (archive.substr(DirectoryOf(archive).size()).find('.') == std::string::npos)
        archive += ".ZIP";
    if (patterns.empty()) patterns.push_back("*.*");

    int16_t attr = Int21GetAttr(archive.c_str());
    if (attr >= 0 && (attr & DosAttrReadOnly)) {
        Say(out, "PKZIP: " + UpperAscii(archive) + " is read-only");
        return ArchiverReadOnly;
    }
    std::string host = attr >= 0 ? HostPathOf(archive) : "";
    std::vector<Member> members = Matches(patterns, host);
    if (members.empty()) {
        Say(out, "PKZIP: nothing to do!");
        return ArchiverNothingToDo;
    }
    if (attr < 0) {
        // A new archive: made by DOS rules (upper case, 8.3, not on a
        // read-only drive) before anything else is done.
        int16_t h = Int21Create(archive.c_str(), 0);
        if (h < 0) {
            Say(out, "PKZIP: cannot create " + UpperAscii(archive));
            return ArchiverWriteFailed;
        }
        Int21Close(h);
    }
    // The archive is built in memory from what it held, then written
    // through DOS handles.
    std::string old;
    if (attr >= 0 && !ReadDosFile(archive, old)) {
        Say(out, "PKZIP: cannot read " + UpperAscii(archive));
        return ArchiverBadArchive;
    }
    std::string bytes;
    int built = BuildArchive(archive, attr < 0, old, members, out, bytes);
    if (built != ArchiverDone) return built;
    return WriteArchive(archive, attr < 0, bytes, out);
}

} // namespace host
