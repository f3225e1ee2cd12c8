// Listing the upgrade's backup archive, OLD-CFG.ZIP.
#include "platform/host/console/backup.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace host {
namespace {

// Turns a path into a text listing of a ZIP archive: a directory is first searched for the
// archive, while any other path is opened as the archive itself. The text grows in a local string
// and reaches the caller only once each entry has been read, so a failure leaves *listing
// untouched. The directory handle and the archive belong to unique_ptrs, which release them on
// each way out.
constexpr char BackupName[] = "OLD-CFG.ZIP";

// OLD-CFG.ZIP in a host directory, whatever the case of its name; "" when
// there is none.
std::string BackupIn(const std::string& dir) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir.c_str()), closedir);
    if (!d) return "";
    // The entry's own spelling is returned, since the host's file system may tell cases apart.
    // With several matches the first that readdir gives wins.
    while (dirent* e = readdir(d.get()))
        if (strcasecmp(e->d_name, BackupName) == 0) return dir + "/" + e->d_name;
    return "";
}

} // namespace

bool ListBackup(const std::string& path, std::string* listing, std::string* error) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::string archive = path;
    if (S_ISDIR(st.st_mode)) {
        archive = BackupIn(path);
        if (archive.empty()) {
            *error = "no OLD-CFG.ZIP in " + path +
                     " (an upgrade makes one there when PKZIP is on the DOS search path)";
            return false;
        }
    }
    int code = 0;
    // zip_discard closes without writing anything back. It is not called when zip_open gave null.
    std::unique_ptr<zip_t, void (*)(zip_t*)> za(zip_open(archive.c_str(), ZIP_RDONLY, &code),
                                                zip_discard);
    if (!za) {
        // Without an open archive there is no handle to ask, so the code is made into a
        // zip_error_t. Its text must be copied before zip_error_fini.
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        *error = "cannot read the archive " + archive + ": " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return false;
    }
    zip_int64_t n = zip_get_num_entries(za.get(), 0);
    std::string s = archive + ": " + std::to_string(n) + (n == 1 ? " file\n" : " files\n");
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t z;
        if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &z) != 0) {
            *error = "cannot read the archive " + archive + ": " + zip_strerror(za.get());
            return false;
        }
        // Stays empty for an entry without a time; the %-16s below then keeps the names aligned.
        char when[32] = "";
        std::tm tm;
        if ((z.valid & ZIP_STAT_MTIME) && localtime_r(&z.mtime, &tm))
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tm);
        char line[64];
        std::snprintf(line, sizeof line, "  %10llu  %-16s  ",
                      static_cast<unsigned long long>(z.valid & ZIP_STAT_SIZE ? z.size : 0), when);
        s += line + std::string(z.name ? z.name : "?") + "\n";
    }
    *listing = s;
    return true;
}

} // namespace host
