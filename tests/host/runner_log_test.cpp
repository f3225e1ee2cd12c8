// tw-150 --log: a line for each file operation on the mapped drives and for
// each program started, with the DOS path and the host path behind it.
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

class LogRun : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        hostPrograms = true;
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", C() + "/DL/TW-150.EXE"), "");
        logFile = dir + "/run.log";
    }
    std::vector<std::string> LogLines() const {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(logFile));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Whether the log holds the line; on a failure, the whole log.
    void ExpectLine(const std::string& line) const {
        std::vector<std::string> lines = LogLines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\nnot in:\n"
                                                                            << ReadFile(logFile);
    }
    // Whether the first line holds the second later on.
    void ExpectOrder(const std::string& first, const std::string& second) const {
        std::vector<std::string> lines = LogLines();
        auto a = std::find(lines.begin(), lines.end(), first);
        auto b = std::find(lines.begin(), lines.end(), second);
        EXPECT_TRUE(a != lines.end() && b != lines.end() && a < b) << first << " / " << second;
    }
    std::string logFile;
};

TEST_F(LogRun, AFreshInstallationAndAnUpgradeLogEveryOperationAndProgram) {
    const std::string tw = C() + "/TW";
    TwRun run =
        Tw150({"--start", "C:\\DL", "--log", logFile, "--keys", " AGREE{Enter}{Esc}C:\\TW{F10}"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ExpectLine("create C:\\TW\\TE$T.$$$ failed: DOS error 3 (path not found) = (no host path)");
    ExpectLine("mkdir C:\\TW = " + tw);
    ExpectLine("delete C:\\TW\\TE$T.$$$ = " + tw + "/TE$T.$$$");
    ExpectLine("write C:\\DL\\TARNWICK.INS 14 bytes = " + C() + "/DL/TARNWICK.INS");
    for (const auto& [name, data] : twrel::ReleaseFiles()) {
        std::string dos = "C:\\TW\\" + name, host = " = " + tw + "/" + name;
        ExpectLine("create " + dos + host);
        if (!data.empty())
            ExpectLine("write " + dos + " " + std::to_string(data.size()) + " bytes" + host);
        ExpectLine("date " + dos + " 1992-10-15 23:00:00" + host);
        ExpectOrder("create " + dos + host, "date " + dos + " 1992-10-15 23:00:00" + host);
    }
    ExpectLine("delete C:\\TW\\DATABASE.DAT failed: DOS error 2 (file not found) = " + tw +
               "/DATABASE.DAT");

    // Over it, an upgrade: host names in lower case, a read-only numbered
    // file that the clean-up clears, the node list renamed, the old program
    // and the archiver started through the command interpreter.
    twrel::WriteProgram(tw + "/TW.EXE",
                        "#!/bin/sh\nprintf 'exported\\r\\n' > TARNWICK.AUT\nexit 3\n");
    WriteFile(tw + "/tw01.140", std::string("old"));
    chmod((tw + "/tw01.140").c_str(), 0444);
    WriteFile(tw + "/nodelist.aut", std::string("node list"));
    run = Tw150({"--start", "C:\\DL", "--log", logFile, "--keys", " AGREE{Enter}{Esc}C:\\TW{F10}"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ExpectLine("run C:\\TW\\TW.EXE tail \" EXPORT TARNWICK.AUT \" exit 3 = " + tw + "/TW.EXE");
    std::vector<std::string> lines = LogLines();
    auto interpreter = [&](const std::string& tail) {
        std::string start = "run Z:\\COMMAND.COM tail \"" + tail + "\" exit ";
        for (const std::string& l : lines)
            if (l.rfind(start, 0) == 0 && l.find("/COMMAND.COM") != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(interpreter("/c TW EXPORT TARNWICK.AUT >NUL")) << ReadFile(logFile);
    EXPECT_TRUE(interpreter("/c PKZIP OLD-CFG.ZIP *.AUT *.DSI >NUL")) << ReadFile(logFile);
    ExpectLine("delete C:\\TW\\OLD-CFG.ZIP failed: DOS error 2 (file not found) = " + tw +
               "/OLD-CFG.ZIP");
    ExpectLine("create C:\\TW\\OLD-CFG.ZIP = " + tw + "/OLD-CFG.ZIP");
    // The old files are set aside under names of their own while the new
    // ones are written, and deleted once all are in place.
    const std::string asideRo =
        "rename C:\\TW\\TW01.140 to C:\\TW\\!W01.140 = " + tw + "/tw01.140 to " + tw + "/!W01.140";
    ExpectOrder("attributes C:\\TW\\TW01.140 20h = " + tw + "/tw01.140", asideRo);
    ExpectOrder(asideRo, "create C:\\TW\\TW01.150 = " + tw + "/TW01.150");
    ExpectOrder("date C:\\TW\\TWHELP.IDX 1992-10-15 23:00:00 = " + tw + "/TWHELP.IDX",
                "delete C:\\TW\\!W01.140 = " + tw + "/!W01.140");
    const std::string aside =
        "rename C:\\TW\\TW.EXE to C:\\TW\\$W.EXE = " + tw + "/TW.EXE to " + tw + "/$W.EXE";
    ExpectOrder(aside, "create C:\\TW\\TW.EXE = " + tw + "/TW.EXE");
    ExpectLine("delete C:\\TW\\$W.EXE = " + tw + "/$W.EXE");
    ExpectLine("rename C:\\TW\\NODELIST.AUT to C:\\TW\\TWNL.AUT = " + tw + "/nodelist.aut to " +
               tw + "/TWNL.AUT");
    EXPECT_EQ(ReadFile(tw + "/TWNL.AUT"), "node list");
}

// A log that takes no more lines (a full disk, a pipe whose reader is gone)
// stops the run at the first line it cannot take, with the reason and exit
// code 2: the run does not go on without its record.
TEST_F(LogRun, ALogWriteThatFailsStopsTheRunWithTheReason) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]); // no reader: a write fails with EPIPE (and SIGPIPE, unless kept off)
    struct Case {
        std::string log, reason;
    } cases[] = {
        {"/dev/full", "No space left on device"},
        {"/dev/fd/" + std::to_string(ends[1]), "Broken pipe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        fs::remove_all(C() + "/TW");
        fs::remove(C() + "/DL/TARNWICK.INS");
        TwRun run = Tw150({"--start", "C:\\DL", "--log", c.log});
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find("tw-150: --log: cannot write " + c.log + ": " + c.reason +
                               "; the run stopped there\n"),
                  std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(C() + "/TW/TW.EXE")) << "nothing installed without its record";
    }
    close(ends[1]);
}

TEST_F(LogRun, ALogThatCannotBeWrittenIsAUsageErrorBeforeTheRun) {
    TwRun run = Tw150({"--start", "C:\\DL", "--log", dir + "/no/such/dir/run.log"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("tw-150: --log: cannot write " + dir +
                           "/no/such/dir/run.log: No such file or directory"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Names("DL"), std::set<std::string>{"TW-150.EXE"}) << "nothing ran";
    EXPECT_EQ(Names(), std::set<std::string>{"DL"});
}

} // namespace
