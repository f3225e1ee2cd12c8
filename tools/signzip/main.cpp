// signzip ARCHIVE  writes the integrity signature into the release archive's
// ZIP comment;  signzip --check ARCHIVE  runs the installer's integrity test
// on it (exit 0 when it passes, 1 when it fails).
#include <fstream>
#include <iostream>
#include <string>

#include "signzip/signature.h"

namespace {

using signzip::Bytes;

int Fail(const std::string& message) {
    std::cerr << "signzip: " << message << "\n";
    return 1;
}

int Usage() {
    std::cerr << "usage: signzip ARCHIVE\n"
                 "       signzip --check ARCHIVE\n";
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
    if (argc == 2 && argv[1][0] != '-') return SignArchive(argv[1]);
    if (argc == 3 && std::string(argv[1]) == "--check") return Check(argv[2]);
    return Usage();
}
