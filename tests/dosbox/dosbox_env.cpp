#include "dosbox/dosbox_env.h"

#include <cstdlib>

#include "support/files.h"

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
    return twtest::ReadFile(p.string());
}

void DosboxTest::WriteFile(const fs::path& p, const std::string& data) {
    twtest::WriteFile(p.string(), data);
}

std::string DosboxTest::Tool(const std::string& name) {
    return (fs::path(TW_DOSBOX_TOOLS) / name).string();
}
