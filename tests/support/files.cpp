#include "support/files.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace twtest {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::path p = path;
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MakeTempDir(const std::string& prefix) {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
    return mkdtemp(tmpl.data()) ? tmpl : "";
}

void RemoveTree(const std::string& path) {
    if (path.empty()) return;
    std::error_code ec;
    // Directories without write or search permission would keep their files.
    for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path, ec);
}

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

int Shell(const std::string& command, std::string* output) {
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    int status = pclose(p);
    if (output) *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int MakeDemoRelease(const std::string& dir, std::string* output) {
    return Shell("TW_BUILD=" + Quote(TW_BUILD_DIR) + " " +
                     Quote(TW_SOURCE_DIR "/demo/make-release.sh") + " " + Quote(dir),
                 output);
}

std::string Noise(size_t n, uint32_t seed) {
    std::string data(n, 0);
    for (char& c : data) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
    return data;
}

void TempDirTest::SetUp() {
    dir = MakeTempDir("tw-test");
    ASSERT_NE(dir, "") << "cannot make a temporary directory";
}

void TempDirTest::TearDown() {
    RemoveTree(dir);
}

} // namespace twtest
