// signzip ARCHIVE  writes the integrity signature into the release archive's
// ZIP comment;  signzip --check ARCHIVE  runs the installer's integrity test
// on it (exit 0 when it passes, 1 when it fails).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "files/files.h"
#include "signzip/signature.h"

namespace {

using signzip::Bytes;

int Fail(const std::string& message) {
    std::cerr << "signzip: " << message << "\n";
    return 1;
}

const char Help[] =
    "usage: signzip ARCHIVE\n"
    "       signzip --check ARCHIVE\n"
    "Writes the integrity signature into the release archive's ZIP comment, or\n"
    "with --check runs the installer's integrity test on ARCHIVE (exit 0 when it\n"
    "passes, 1 when it fails, saying why). The signed part may be at most\n"
    "1,048,568 bytes long.\n"
    "  --check ARCHIVE  test the archive instead of signing it\n"
    "  --version        print the version and exit\n"
    "  --help           print this help and exit\n"
    "  --               the next argument is the archive, even if it starts with -\n"
    "Exit codes: 0 signed, or the test passed; 1 the archive cannot be read,\n"
    "written or signed (a directory, a FIFO, a missing or unreadable file, no ZIP\n"
    "archive: the message says why), or it fails the test; 2 wrong usage.\n";

int Usage(const std::string& message) {
    std::cerr << "signzip: " << message << "\n"
              << "usage: signzip ARCHIVE\n"
                 "       signzip --check ARCHIVE\n"
                 "signzip --help tells more\n";
    return 2;
}

// Why the archive at path failed the test, from its last bytes.
std::string WhyFailed(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return std::strerror(errno);
    long size = std::ftell(file.get());
    long from = size > signzip::LongestTail ? size - signzip::LongestTail : 0;
    Bytes tail(static_cast<size_t>(size - from));
    if (size < 0 || std::fseek(file.get(), from, SEEK_SET) != 0 ||
        std::fread(tail.data(), 1, tail.size(), file.get()) != tail.size())
        return "it cannot be read again";
    return signzip::WhyFailed(tail, size);
}

int Check(const std::string& path) {
    // An archive that cannot be read fails the test, as it does in the installer.
    std::string why = toolfiles::Unreadable(path);
    signzip::CheckResult result = signzip::CheckResult::Unreadable;
    if (why.empty()) {
        errno = 0;
        result = signzip::CheckFile(path);
        if (result == signzip::CheckResult::Unreadable)
            why = errno ? std::strerror(errno) : "it ended while it was being read";
    }
    if (result == signzip::CheckResult::Unreadable) {
        std::cerr << "signzip: cannot read " << path << ": " << why << ": integrity test FAILED\n";
        return 1;
    }
    if (result == signzip::CheckResult::Passed) {
        std::cout << path << ": integrity test passed\n";
        return 0;
    }
    std::cout << path << ": integrity test FAILED: " << WhyFailed(path) << "\n";
    return 1;
}

int SignArchive(const std::string& path) {
    Bytes archive;
    std::string why;
    if (!toolfiles::ReadWhole(path, archive, why)) return Fail("cannot read " + path + ": " + why);
    int64_t end = signzip::FindEndRecord(archive);
    switch (signzip::Sign(archive)) {
    case signzip::SignResult::NotZip:
        return Fail(path + " is not a ZIP archive (no end-of-central-directory record)");
    case signzip::SignResult::TooLong:
        return Fail(path + " is too long to be signed: the signed part must not exceed " +
                    std::to_string(signzip::LongestTestedPart) + " bytes");
    case signzip::SignResult::Signed: break;
    }
    if (!signzip::Passes(archive)) return Fail("internal error: the signature does not check");
    // Only the end record changes (its comment length and the comment): the
    // archive's entries stay on the disk as they are, whatever happens.
    if (!toolfiles::WriteTail(path, end, archive.data() + end, archive.size() - end, why))
        return Fail("cannot write " + path + ": " + why);
    return 0;
}

int Main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool check = false;
    std::string archive;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << Help;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "signzip " TW_VERSION "\n";
            return 0;
        }
        bool rest = arg == "--";
        if (rest && i + 1 < args.size()) {
            if (!archive.empty() || i + 2 < args.size())
                return Usage("give one archive, not several");
            archive = args[i + 1];
            break;
        }
        if (rest) return Usage("-- wants the archive behind it");
        if (arg == "--check") {
            check = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option " + arg +
                         " (an archive whose name starts with - goes "
                         "behind --)");
        } else if (!archive.empty()) {
            return Usage("give one archive, not several (\"" + archive + "\" and \"" + arg + "\")");
        } else {
            archive = arg;
        }
    }
    if (archive.empty())
        return Usage(check ? "--check wants the archive to test" : "name the archive to sign");
    return check ? Check(archive) : SignArchive(archive);
}

} // namespace

int main(int argc, char** argv) {
    // Nothing may end the program without a word: any exception left is
    // reported as a failure.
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
