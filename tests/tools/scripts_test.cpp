// Every scripts/*.sh: --help prints its usage on standard output and does
// nothing else; an unknown option prints the usage on standard error, with
// what was wrong first, and ends with exit code 2 before any work starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using twtest::Quote;

class Scripts : public twtest::TempDirTest {
  protected:
    // Runs the script with the arguments: exit code, standard output and
    // standard error apart. The build is this one (demo.sh checks its
    // options against its tw-150).
    int Run(const std::string& script, const std::string& args, std::string* out,
            std::string* err) const {
        std::string errFile = dir + "/stderr.txt";
        int code =
            twtest::Shell("(TW_BUILD=" + Quote(TW_BUILD_DIR) + " timeout 60 " + Quote(script) +
                              " " + args + " 2>" + Quote(errFile) + " </dev/null)",
                          out);
        *err = twtest::ReadFile(errFile);
        return code;
    }
};

TEST_F(Scripts, HelpPrintsTheUsageAndAnUnknownOptionEndsWithTwo) {
    std::vector<std::string> scripts;
    for (const auto& e : fs::directory_iterator(TW_SOURCE_DIR "/scripts"))
        if (e.path().extension() == ".sh") scripts.push_back(e.path().string());
    std::sort(scripts.begin(), scripts.end());
    ASSERT_GE(scripts.size(), 7u);
    for (const std::string& script : scripts) {
        std::string name = fs::path(script).filename().string();
        SCOPED_TRACE(name);
        std::string help, err;
        EXPECT_EQ(Run(script, "--help", &help, &err), 0) << err;
        EXPECT_NE(help.find("scripts/" + name), std::string::npos) << "no usage line:\n" << help;
        EXPECT_EQ(err, "");
        std::string shortHelp;
        EXPECT_EQ(Run(script, "-h", &shortHelp, &err), 0) << err;
        EXPECT_EQ(shortHelp, help);

        std::string out;
        EXPECT_EQ(Run(script, "--no-such-option", &out, &err), 2) << out << err;
        EXPECT_EQ(out, "");
        std::string first = name + ": unknown option --no-such-option";
        EXPECT_EQ(err.rfind(first, 0), 0u) << err;
        EXPECT_EQ(err.substr(err.find('\n') + 1), help) << "the usage follows";
    }
}

} // namespace
