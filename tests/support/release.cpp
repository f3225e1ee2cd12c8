#include "support/release.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "release/consts.h"
#include "support/files.h"

namespace twrel {

using twtest::Quote;
using twtest::Shell;
using twtest::WriteFile;
namespace fs = std::filesystem;

void PinTimeZone() {
    setenv("TZ", "UTC", 1);
    tzset();
}

const std::vector<std::pair<std::string, std::string>>& ReleaseFiles() {
    static const std::vector<std::pair<std::string, std::string>> files = [] {
        std::vector<std::pair<std::string, std::string>> f;
        for (int i = 0; i < ReleaseEntryCount; ++i) {
            std::string name(ReleaseNames[i].text, ReleaseNames[i].len);
            std::string data = name + " of the test release\r\n";
            for (int n = 0; n < 300 * i; ++n) data += static_cast<char>(n * 7 + i);
            f.emplace_back(name, i == 16 ? std::string() : data);
        }
        return f;
    }();
    return files;
}

std::string BuildRelease(const std::string& releaseDir, const std::string& image) {
    for (const auto& [name, data] : ReleaseFiles()) WriteFile(releaseDir + "/" + name, data);
    fs::create_directories(fs::path(image).parent_path());
    std::string out;
    int code = Shell(
        Quote(TW_BUILD_DIR "/mkrelease") + " " + Quote(releaseDir) + " " + Quote(image), &out);
    return code == 0 ? "" : "mkrelease failed: " + out;
}

std::string MakeSignedArchive(const std::string& path) {
    std::string work = path + ".files";
    WriteFile(work + "/TW-150.EXE", twtest::Noise(40000, 7));
    WriteFile(work + "/README.TXT", "Tarnwick 1.50 release archive\r\n");
    std::string out;
    int code =
        Shell("cd " + Quote(work) + " && zip -q -X " + Quote(path) + " TW-150.EXE README.TXT && " +
                  Quote(TW_BUILD_DIR "/signzip") + " " + Quote(path),
              &out);
    twtest::RemoveTree(work);
    return code == 0 ? "" : "zip or signzip failed: " + out;
}

void ChangeByte(const std::string& path, long offset) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(offset, offset < 0 ? std::ios::end : std::ios::beg);
    std::streampos at = f.tellg();
    char c = 0;
    f.get(c);
    f.seekp(at);
    f.put(static_cast<char>(c + 1));
}

void WriteProgram(const std::string& path, const std::string& script) {
    WriteFile(path, script);
    chmod(path.c_str(), 0755);
}

int DosAttrib(const std::string& path) {
    char text[16] = {};
    ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", text, sizeof text - 1);
    if (n <= 0) return -1;
    return static_cast<int>(std::strtol(text, nullptr, 16));
}

bool SetDosAttrib(const std::string& path, uint8_t bits) {
    char text[8];
    int n = std::snprintf(text, sizeof text, "0x%x", bits);
    return setxattr(path.c_str(), "user.DOSATTRIB", text, static_cast<size_t>(n), 0) == 0;
}

} // namespace twrel
