// The machine's archiver on libzip.
#include "platform/host/programs/pkzip.h"

#include <zip.h>

#include "platform/dos.h"
#include "platform/host/machine/cp437.h"
#include "platform/host/machine/machine.h"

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

} // namespace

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
        // read-only drive) as an empty file that libzip then fills.
        int16_t h = Int21Create(archive.c_str(), 0);
        if (h < 0) {
            Say(out, "PKZIP: cannot create " + UpperAscii(archive));
            return ArchiverWriteFailed;
        }
        Int21Close(h);
        host = HostPathOf(archive);
    }
    int error = 0;
    int flags = attr >= 0 ? ZIP_CREATE : ZIP_CREATE | ZIP_TRUNCATE;
    zip_t* za = host.empty() ? nullptr : zip_open(host.c_str(), flags, &error);
    if (!za) {
        Say(out, "PKZIP: " + UpperAscii(archive) + " is not a ZIP archive");
        return ArchiverBadArchive;
    }
    Say(out, (attr >= 0 ? "Updating ZIP: " : "Creating ZIP: ") + UpperAscii(archive));
    for (const Member& m : members) {
        zip_source_t* src = zip_source_file(za, HostPathOf(m.dosPath).c_str(), 0, -1);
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
    if (zip_close(za) != 0) {
        Say(out, "PKZIP: cannot write " + UpperAscii(archive));
        zip_discard(za);
        return ArchiverWriteFailed;
    }
    return ArchiverDone;
}

} // namespace host
