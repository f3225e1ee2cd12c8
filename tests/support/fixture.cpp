#include "support/fixture.h"

#include <sys/stat.h>

#include "platform/host/machine/machine.h"
#include "platform/host/programs/reset.h"
#include "support/files.h"

void MachineTest::SetUp() {
    host::ResetMachine(false);
    root = twtest::MakeTempDir("tw-test");
    ASSERT_NE(root, "") << "cannot make a temporary directory";
    std::string error;
    ASSERT_TRUE(host::MapDrive('C', root, &error)) << error;
    ASSERT_TRUE(host::SetStart("C:\\", &error)) << error;
}

void MachineTest::TearDown() {
    host::ResetDrives(); // closes what the test left open
    twtest::RemoveTree(root);
}

void MachineTest::WriteHostFile(const std::string& rel, const std::string& data) const {
    twtest::WriteFile(HostFile(rel), data);
}

std::string MachineTest::ReadHostFile(const std::string& rel) const {
    return twtest::ReadFile(HostFile(rel));
}

bool MachineTest::HostFileExists(const std::string& rel) const {
    struct stat st;
    return lstat(HostFile(rel).c_str(), &st) == 0;
}

void MachineTest::MakeHostFileReadOnly(const std::string& rel) const {
    chmod(HostFile(rel).c_str(), 0444);
}
