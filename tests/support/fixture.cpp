#include "support/fixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/host/machine.h"

namespace fs = std::filesystem;

void MachineTest::SetUp() {
    host::ResetMachine(false);
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/tw-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << "cannot make a temporary directory";
    root = tmpl;
    std::string error;
    ASSERT_TRUE(host::MapDrive('C', root, &error)) << error;
    ASSERT_TRUE(host::SetStart("C:\\", &error)) << error;
}

void MachineTest::TearDown() {
    host::ResetDrives(); // closes what the test left open
    if (root.empty()) return;
    std::error_code ec;
    // Directories without write permission would keep their files.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(root, ec);
}

void MachineTest::WriteHostFile(const std::string& rel, const std::string& data) const {
    fs::path p = HostFile(rel);
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

std::string MachineTest::ReadHostFile(const std::string& rel) const {
    std::ifstream in(HostFile(rel), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool MachineTest::HostFileExists(const std::string& rel) const {
    struct stat st;
    return lstat(HostFile(rel).c_str(), &st) == 0;
}
