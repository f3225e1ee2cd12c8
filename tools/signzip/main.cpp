// signzip ARCHIVE  writes the integrity signature into the release archive's
// ZIP comment;  signzip --check ARCHIVE  runs the installer's integrity test
// on it (exit 0 when it passes, 1 when it fails).
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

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
    "passes, 1 when it fails).\n"
    "  --check ARCHIVE  test the archive instead of signing it\n"
    "  --version        print the version and exit\n"
    "  --help           print this help and exit\n"
    "  --               the next argument is the archive, even if it starts with -\n";

int Usage(const std::string& message) {
    std::cerr << "signzip: " << message << "\n"
              << "usage: signzip ARCHIVE\n"
                 "       signzip --check ARCHIVE\n"
                 "signzip --help tells more\n";
    return 2;
}

bool ReadFile(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool WriteFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
    out.close();
    return !out.fail();
}

int Check(const std::string& path) {
    // An archive that cannot be read fails the test, as it does in the installer.
    signzip::CheckResult result = signzip::CheckFile(path);
    if (result == signzip::CheckResult::Unreadable) {
        std::cerr << "signzip: cannot read " << path << ": integrity test FAILED\n";
        return 1;
    }
    bool passed = result == signzip::CheckResult::Passed;
    std::cout << path << (passed ? ": integrity test passed\n" : ": integrity test FAILED\n");
    return passed ? 0 : 1;
}

int SignArchive(const std::string& path) {
    Bytes archive;
    if (!ReadFile(path, archive)) return Fail("cannot read " + path);
    switch (signzip::Sign(archive)) {
    case signzip::SignResult::NotZip:
        return Fail(path + " is not a ZIP archive (no end-of-central-directory record)");
    case signzip::SignResult::TooLong:
        return Fail(path + " is too long to be signed: the signed part must not exceed " +
                    std::to_string(signzip::LongestTestedPart) + " bytes");
    case signzip::SignResult::Signed: break;
    }
    if (!signzip::Passes(archive)) return Fail("internal error: the signature does not check");
    if (!WriteFile(path, archive)) return Fail("cannot write " + path);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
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
