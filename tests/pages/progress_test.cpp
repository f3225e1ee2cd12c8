// The progress page and the configuration backup of an upgrade.
#include <sys/stat.h>

#include <fstream>

#include "page_test.h"
#include "pages/progress.h"
#include "platform/bios.h"
#include "platform/host/programs/exec.h"

using namespace pagetest;

namespace {

const std::string Exporting = "Your current configuration is being exported.";
const std::string Upgrading = "The software is being upgraded to version 1.50.";
const std::string Installing = "The software is being installed.";

class ProgressTest : public PageTest {
  protected:
    // The whole page with message on row 5 and the gauge still empty.
    Screen Model(const std::string& message) {
        Screen m = FramedPage("SOFTWARE INSTALLATION", "\1INSTALLATION: \1Please wait!");
        m.Text(5, 5, message, Frame);
        Box(m, 12, 10, 4, 59, "INSTALLATION PROGRESS");
        m.Text(14, 12, "0%           25%           50%           75%         100%", Frame);
        std::string ruler = "\xFE";
        for (int n = 0; n < 4; ++n) ruler += std::string(13, '\xF9') + "\xFE";
        m.Text(15, 12, ruler, Highlight);
        return m;
    }
    // A host program standing in for a DOS one in C:\: it appends its name,
    // its arguments and whether OLD-CFG.ZIP is there to CALLS.TXT.
    void StandIn(const std::string& name, const std::string& extra = "") {
        WriteHostFile(name, "#!/bin/sh\n"
                            "if [ -e OLD-CFG.ZIP ]; then old=old; else old=none; fi\n"
                            "echo \"" +
                                name.substr(0, name.find('.')) + " $* $old\" >> CALLS.TXT\n" +
                                extra);
        chmod(HostFile(name).c_str(), 0755);
        host::SetTestHostPrograms(true);
    }
    int CallsSoFar() {
        std::ifstream in(HostFile("CALLS.TXT"));
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
    // The messages row 5 shows while the page works, each with the number
    // of outside programs that had run by then; recorded on each change.
    std::vector<std::pair<std::string, int>> messages;
    void WatchMessages() {
        script.onBusy = [this] {
            std::string row = Screen::Actual().Chars(5, 5, 47);
            for (const std::string& m : {Exporting, Upgrading, Installing}) {
                if (row != Fit(m, 47)) continue;
                std::pair<std::string, int> now{m, CallsSoFar()};
                if (messages.empty() || messages.back() != now) messages.push_back(now);
            }
        };
    }
};

TEST_F(ProgressTest, FreshInstallationStartsNothing) {
    WriteHostFile("OLD-CFG.ZIP", "earlier backup");
    StandIn("TW.EXE");
    StandIn("PKZIP.EXE");
    WatchMessages();
    SetHeaderByte(0, '0');
    ASSERT_EQ(Run(ProgressScreen), -1);
    ExpectScreen(Screen::Actual(), Model(Installing));
    EXPECT_TRUE(CursorNow().hidden);
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, int>>{{Installing, 0}}));
    EXPECT_FALSE(HostFileExists("CALLS.TXT"));
    EXPECT_EQ(ReadHostFile("OLD-CFG.ZIP"), "earlier backup");
}

TEST_F(ProgressTest, UpgradeExportsAndArchivesTheConfigurationFirst) {
    WriteHostFile("OLD-CFG.ZIP", "earlier backup");
    StandIn("TW.EXE", "echo exported > TARNWICK.AUT\n");
    StandIn("PKZIP.EXE");
    WatchMessages();
    SetHeaderByte(0, '1');
    ASSERT_EQ(Run(ProgressScreen), -1);
    ExpectScreen(Screen::Actual(), Model(Upgrading));
    EXPECT_TRUE(CursorNow().hidden);
    // The old backup is gone before the archiver runs; the patterns reach it
    // as they were written.
    EXPECT_EQ(ReadHostFile("CALLS.TXT"), "TW EXPORT TARNWICK.AUT old\n"
                                         "PKZIP OLD-CFG.ZIP *.AUT *.DSI none\n");
    EXPECT_EQ(ReadHostFile("TARNWICK.AUT"), "exported\n");
    EXPECT_EQ(ExportNotStarted, nullptr);
    // The export message stands while both programs run.
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, int>>{
                            {Exporting, 0}, {Exporting, 1}, {Exporting, 2}, {Upgrading, 2}}));
}

// Each program leaves the cursor visible; the page hides it again before
// anything else happens, the archiver's start included.
TEST_F(ProgressTest, CursorIsHiddenAgainAfterEachProgram) {
    StandIn("TW.EXE");
    StandIn("PKZIP.EXE");
    SetHeaderByte(0, '1');
    int seen = 0;
    bool hiddenAt[3] = {}; // the last state seen with that many programs run
    script.onBusy = [&] {
        int calls = CallsSoFar();
        if (calls > seen) seen = calls, BiosSetCursorShape(6, 7);
        if (calls < 3) hiddenAt[calls] = CursorNow().hidden;
    };
    ASSERT_EQ(Run(ProgressScreen), -1);
    ASSERT_EQ(seen, 2);
    EXPECT_TRUE(hiddenAt[0]);
    EXPECT_TRUE(hiddenAt[1]) << "visible while the archiver was started";
    EXPECT_TRUE(CursorNow().hidden);
}

TEST_F(ProgressTest, UpgradeWithAnEmptyComspecStillCompletesThePage) {
    WriteHostFile("OLD-CFG.ZIP", "earlier backup");
    StandIn("TW.EXE");
    host::SetEnv("COMSPEC", "");
    WatchMessages();
    SetHeaderByte(0, '1');
    ASSERT_EQ(Run(ProgressScreen), -1);
    ExpectScreen(Screen::Actual(), Model(Upgrading));
    EXPECT_EQ(messages, (std::vector<std::pair<std::string, int>>{{Exporting, 0}, {Upgrading, 0}}));
    EXPECT_FALSE(HostFileExists("CALLS.TXT"));
    EXPECT_FALSE(HostFileExists("OLD-CFG.ZIP"));
    // The install sequence stops on it before the clean-up.
    ASSERT_NE(ExportNotStarted, nullptr);
    EXPECT_STREQ(ExportNotStarted, "COMSPEC names no program");
}

} // namespace
