// mkrelease [--program FILE] DIR OUT  builds a release image from the 19
// release files in DIR;  mkrelease --list IMAGE  checks an image and lists
// its entries.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>

#include "mkrelease/image.h"

namespace fs = std::filesystem;
using relimage::Bytes;

namespace {

int Fail(const std::string& message) {
    std::cerr << "mkrelease: " << message << "\n";
    return 1;
}

bool ReadFile(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int Usage() {
    std::cerr << "usage: mkrelease [--program FILE] DIR OUT\n"
                 "       mkrelease --list IMAGE\n";
    return 2;
}

std::string Printable(const std::string& s) {
    std::string out;
    for (char c : s) out += std::isprint(static_cast<unsigned char>(c)) ? c : '?';
    return out;
}

int List(const std::string& path) {
    Bytes image;
    if (!ReadFile(path, image)) return Fail("cannot read " + path);
    Bytes plain = relimage::PlainHeader(image);
    if (!plain.empty()) {
        relimage::Header h = relimage::DecodeHeader(plain);
        std::printf(" #  name          size        offset\n");
        for (int k = 0; k < ReleaseEntryCount; ++k)
            std::printf("%2d  %-12s  %10d  %10d\n", k + 1, Printable(h.names[k]).c_str(),
                        h.sizes[k], h.offsets[k]);
        std::printf("total size %d, file size %zu\n", h.total, image.size());
    }
    std::string why = relimage::Validate(image);
    if (!why.empty()) {
        std::printf("%s: invalid: %s\n", path.c_str(), why.c_str());
        return 1;
    }
    std::printf("%s: valid\n", path.c_str());
    return 0;
}

int Make(const std::string& programPath, const std::string& dir, const std::string& out) {
    Bytes program;
    if (programPath.empty()) {
        program = relimage::DefaultStub();
    } else if (!ReadFile(programPath, program)) {
        return Fail("cannot read the program " + programPath);
    }

    std::map<std::string, fs::path> found;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file()) continue;
        std::string name = Upper(e.path().filename().string());
        if (found.count(name))
            return Fail(dir + " holds " + found[name].filename().string() + " and " +
                        e.path().filename().string() + ": which one is " + name + "?");
        found[name] = e.path();
    }
    if (ec) return Fail("cannot read the directory " + dir + ": " + ec.message());

    relimage::Files files;
    uint64_t total = FirstEntryOffset;
    for (int i = 1; i <= ReleaseEntryCount; ++i) {
        std::string name = relimage::NameOf(i);
        auto it = found.find(name);
        if (it == found.end()) return Fail(dir + " has no release file " + name);
        if (!ReadFile(it->second.string(), files[i - 1]))
            return Fail("cannot read " + it->second.string());
        total += files[i - 1].size();
    }
    if (total > 0x7FFFFFFF) return Fail("the release would exceed 2 GB");

    std::random_device seed;
    std::mt19937 rng(seed());
    Bytes prefix;
    std::string why;
    if (!relimage::MakePrefix(program, rng, prefix, &why)) return Fail(why);
    Bytes image = relimage::Assemble(prefix, relimage::LayoutFor(files), files);

    std::ofstream os(out, std::ios::binary | std::ios::trunc);
    os.write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
    os.close();
    if (!os) return Fail("cannot write " + out);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "--list") return List(args[1]);
    std::string program = TW_DEFAULT_PROGRAM;
    if (args.size() >= 2 && args[0] == "--program") {
        program = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2 || args[0].rfind("--", 0) == 0) return Usage();
    return Make(program, args[0], args[1]);
}
