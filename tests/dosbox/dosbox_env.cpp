#include "dosbox/dosbox_env.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

void DosboxTest::SetUp() {
    std::string missing = DosboxMissingTools();
    if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing << " (scripts/deps.sh)";
    char tmpl[] = "/tmp/tw-dosbox-test.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    top = tmpl;
    c = top / "c";
    fs::create_directories(c);
}

void DosboxTest::TearDown() {
    if (!top.empty() && !std::getenv("TW_DOSBOX_KEEP")) fs::remove_all(top);
}

DosboxOptions DosboxTest::Options(const std::string& start, const std::string& command) const {
    DosboxOptions o;
    o.drives = {{'C', c.string()}};
    o.startDirectory = start;
    o.command = command;
    o.bin = {{"CALLREC.COM", Tool("CALLREC.COM")},
             {"KEYECHO.COM", Tool("KEYECHO.COM")},
             {"DOSFREE.COM", Tool("DOSFREE.COM")},
             {"PKZIP.COM", Tool("CALLREC.COM")}};
    return o;
}

std::string DosboxTest::ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void DosboxTest::WriteFile(const fs::path& p, const std::string& data) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << data;
}

std::string DosboxTest::Tool(const std::string& name) {
    return (fs::path(TW_DOSBOX_TOOLS) / name).string();
}
