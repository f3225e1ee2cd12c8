// mkrelease [--program FILE] [--random-keys] DIR OUT  builds a release image
// from the 19 release files in DIR;  mkrelease --list IMAGE  checks an image
// and lists its entries.
#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <new>
#include <random>
#include <set>
#include <string>

#include "files/files.h"
#include "mkrelease/image.h"

namespace fs = std::filesystem;
using relimage::Bytes;

namespace {

// The DOS program put in front by default: an installed mkrelease takes the
// one installed beside it (PREFIX/share/tw150, next to PREFIX/bin), a built
// one the build's own. "" when the build has none (the stub then).
std::string DefaultProgram() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path installed = self.parent_path().parent_path() / "share/tw150/TW-150-DOS.EXE";
        if (fs::is_regular_file(installed, ec)) return installed.string();
    }
    return TW_DEFAULT_PROGRAM;
}

const char UsageText[] = "usage: mkrelease [--program FILE] [--random-keys] DIR OUT\n"
                         "       mkrelease --list IMAGE\n"
                         "       mkrelease --help | --version\n";

const char HelpText[] =
    "\n"
    "Builds the release image OUT (TW-150.EXE) from the 19 release files in the\n"
    "directory DIR, or checks an image and lists its entries.\n"
    "\n"
    "  --program FILE  the DOS program in front of the release (an MZ program of\n"
    "                  at most 31,488 bytes); default: the build's TW-150-DOS.EXE\n"
    "  --random-keys   fill the key block with random bytes; by default they are\n"
    "                  derived from the inputs, so the same inputs give the same\n"
    "                  image\n"
    "  --list IMAGE    check IMAGE (format, verification record) and list its\n"
    "                  entries with their sizes, offsets and CRC-32 values\n"
    "  --help          this text\n"
    "  --version       the version\n"
    "\n"
    "SOURCE_DATE_EPOCH, when set, is the modification time given to OUT.\n"
    "Exit codes: 0 done (or valid); 1 failed (or invalid): a file that cannot be\n"
    "read or written (a directory, a FIFO, a missing or unreadable file: the\n"
    "message says why), release files missing, an invalid image; 2 wrong usage.\n";

int Fail(const std::string& message) {
    std::cerr << "mkrelease: " << message << "\n";
    return 1;
}

int UsageError(const std::string& message) {
    std::cerr << "mkrelease: " << message << " (see mkrelease --help)\n" << UsageText;
    return 2;
}

// false with the reason in why when path cannot be read (a directory, a
// FIFO, a missing or unreadable file).
bool ReadFile(const std::string& path, Bytes& out, std::string& why) {
    return toolfiles::ReadWhole(path, out, why);
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int List(const std::string& path) {
    Bytes image;
    std::string why;
    if (!ReadFile(path, image, why)) return Fail("cannot read the image " + path + ": " + why);
    why = relimage::Validate(image);
    if (!why.empty()) return Fail(path + " is not a valid release image: " + why);
    // Each entry under the name that the installer gives it: the header's
    // own names are not read where there is no record.
    relimage::Header h = relimage::DecodeHeader(relimage::PlainHeader(image));
    std::printf(" #  name              size      offset  crc-32\n");
    for (int i = 1; i <= ReleaseEntryCount; ++i)
        std::printf("%2d  %-12s  %10d  %10d  %08x\n", i, relimage::NameOf(i).c_str(),
                    h.sizes[i - 1], h.offsets[i - 1],
                    relimage::Crc32Of(relimage::EntryBytes(image, h, i)));
    std::printf("total size %d\n", h.total);
    int record = relimage::RecordLengthOf(image);
    if (record == RecordLength)
        std::printf("%s: valid; the verification record matches\n", path.c_str());
    else if (record == RecordFirstLength)
        std::printf("%s: valid; the verification record matches (its first form, %d bytes: "
                    "the executable part is not covered)\n",
                    path.c_str(), RecordFirstLength);
    else
        std::printf("%s: valid; no verification record (zero fill): not checked by the installer\n",
                    path.c_str());
    return 0;
}

// SOURCE_DATE_EPOCH as seconds: -1 when unset or empty, -2 when it is not a
// plain decimal count.
long long SourceDateEpoch() {
    const char* v = std::getenv("SOURCE_DATE_EPOCH");
    if (!v || !*v) return -1;
    long long t = 0;
    for (const char* p = v; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)) || t > 999999999999LL) return -2;
        t = t * 10 + (*p - '0');
    }
    return t;
}

// Writes image to out through a temporary file beside it, so that a failed
// run leaves no image behind.
bool WriteImage(const std::string& out, const Bytes& image, long long mtime, std::string& why) {
    // A directory, a FIFO or a device named OUT is refused, not replaced.
    why = toolfiles::NotWritable(out);
    if (!why.empty()) return false;
    std::string tmp = out + ".tmp";
    {
        errno = 0;
        std::ofstream os(tmp, std::ios::binary | std::ios::trunc);
        if (!os) {
            why = errno ? std::strerror(errno) : "it cannot be created";
            return false;
        }
        os.write(reinterpret_cast<const char*>(image.data()),
                 static_cast<std::streamsize>(image.size()));
        os.close();
        if (!os) {
            why = errno ? std::strerror(errno) : "a write failed";
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (mtime >= 0) {
        struct timespec times[2] = {{static_cast<time_t>(mtime), 0},
                                    {static_cast<time_t>(mtime), 0}};
        utimensat(AT_FDCWD, tmp.c_str(), times, 0);
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        why = std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// The program put in front of the release (the one --program names, the
// default one, or the stub when there is none); "" or what is wrong.
std::string ReadProgram(const std::string& programOption, Bytes& program) {
    std::string programPath = programOption.empty() ? DefaultProgram() : programOption;
    std::string why;
    if (programPath.empty()) {
        program = relimage::DefaultStub();
    } else if (!ReadFile(programPath, program, why)) {
        if (programOption.empty())
            return "cannot read the default program " + programPath + ": " + why +
                   " (build it, or name a program with --program FILE)";
        return "cannot read the program " + programPath + ": " + why + " (--program FILE)";
    } else if (!(why = relimage::CheckProgram(program)).empty()) {
        return "the program " + programPath + " cannot run in front of a release: " + why +
               (programOption.empty() ? " (name another with --program FILE)"
                                      : " (--program names another)");
    }
    return "";
}

// The release files in dir by their upper-case names; "" or what is wrong
// (a name held twice, an unreadable directory, the files missing).
std::string FindReleaseFiles(const std::string& dir, std::map<std::string, fs::path>& found) {
    std::error_code ec;
    std::set<std::string> releaseNames;
    for (int i = 1; i <= ReleaseEntryCount; ++i) releaseNames.insert(relimage::NameOf(i));
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        std::string name = Upper(e.path().filename().string());
        // A release file's name on a directory or a FIFO is read, and
        // refused with the reason, not passed over as missing.
        std::error_code kind;
        if (!e.is_regular_file(kind) && !releaseNames.count(name)) continue;
        if (found.count(name))
            return dir + " holds " + found[name].filename().string() + " and " +
                   e.path().filename().string() + ": which one is " + name + "? (leave one in DIR)";
        found[name] = e.path();
    }
    if (ec)
        return "cannot read the release directory " + dir + ": " + ec.message() +
               " (DIR, the first argument)";

    // Every release file that is missing is named, not only the first.
    std::string missing;
    int missingCount = 0;
    for (int i = 1; i <= ReleaseEntryCount; ++i) {
        if (found.count(relimage::NameOf(i))) continue;
        missing += (missing.empty() ? "" : ", ") + relimage::NameOf(i);
        ++missingCount;
    }
    if (missingCount)
        return "the release directory " + dir + " has no release file" +
               (missingCount > 1 ? "s " : " ") + missing + " (DIR must hold all 19)";
    return "";
}

int Make(const std::string& programOption, bool randomKeys, const std::string& dir,
         const std::string& out) {
    long long mtime = SourceDateEpoch();
    if (mtime == -2)
        return Fail("SOURCE_DATE_EPOCH is not a count of seconds since 1970: \"" +
                    std::string(std::getenv("SOURCE_DATE_EPOCH")) + "\" (unset it, or set digits)");

    Bytes program;
    std::string why = ReadProgram(programOption, program);
    if (!why.empty()) return Fail(why);
    std::map<std::string, fs::path> found;
    why = FindReleaseFiles(dir, found);
    if (!why.empty()) return Fail(why);

    relimage::Files files;
    uint64_t total = FirstEntryOffset;
    for (int i = 1; i <= ReleaseEntryCount; ++i) {
        std::string name = relimage::NameOf(i);
        auto it = found.find(name);
        if (!ReadFile(it->second.string(), files[i - 1], why))
            return Fail("cannot read " + it->second.string() + ": " + why);
        total += files[i - 1].size();
    }
    if (total > 0x7FFFFFFF)
        return Fail("the files in " + dir + " make a release of " + std::to_string(total) +
                    " bytes, more than 2 GB");

    Bytes keys;
    if (randomKeys) {
        std::random_device seed;
        std::mt19937 rng(seed());
        keys = relimage::RandomKeys(rng);
    } else {
        keys = relimage::DerivedKeys(program, files);
    }
    Bytes prefix;
    if (!relimage::MakePrefix(program, keys, prefix, &why)) return Fail(why);
    Bytes image = relimage::Assemble(prefix, relimage::LayoutFor(files), files);

    if (!WriteImage(out, image, mtime, why)) return Fail("cannot write " + out + ": " + why);
    return 0;
}

} // namespace

int Main(int argc, char** argv) {
    std::string program, list;
    bool randomKeys = false, listing = false;
    std::vector<std::string> operands;
    for (int n = 1; n < argc; ++n) {
        std::string arg = argv[n];
        if (arg == "--help" || arg == "-h") {
            std::cout << UsageText << HelpText;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "mkrelease " << TW_VERSION << "\n";
            return 0;
        }
        if (arg == "--program" || arg == "--list") {
            if (n + 1 == argc) return UsageError(arg + " needs a file");
            (arg == "--program" ? program : list) = argv[++n];
            if (arg == "--list") listing = true;
        } else if (arg == "--random-keys") {
            randomKeys = true;
        } else if (arg == "--") {
            operands.insert(operands.end(), argv + n + 1, argv + argc);
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return UsageError("unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    if (listing) {
        if (!operands.empty() || !program.empty() || randomKeys)
            return UsageError("--list takes only the image");
        return List(list);
    }
    if (operands.size() != 2) return UsageError("give the release directory DIR and the image OUT");
    return Make(program, randomKeys, operands[0], operands[1]);
}

// Nothing may end the program without a word: any exception left is
// reported as a failure.
int main(int argc, char** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory");
    } catch (const std::exception& e) {
        return Fail(std::string("internal error: ") + e.what());
    } catch (...) {
        return Fail("internal error");
    }
}
