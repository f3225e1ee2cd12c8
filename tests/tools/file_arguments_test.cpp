// Every file argument of signzip and mkrelease given a directory, a FIFO,
// a file it may not read (or a directory it may not write in) and a path
// that does not exist: one line on standard error that names the path and
// the reason, exit code 1, no hang on the FIFO and no uncaught exception.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using twtest::Quote;

enum class Bad { Directory, Fifo, Unreadable, Missing };

class FileArguments : public twtest::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // Another user (below) must reach the files to meet their permissions,
        // and the programs: the build directory may lie where only its owner
        // may look, so they run from copies laid out as installed (mkrelease
        // then takes the DOS program beside it).
        chmod(dir.c_str(), 0755);
        for (const char* program : {"signzip", "mkrelease"}) {
            fs::create_directories(dir + "/prefix/bin");
            fs::copy_file(std::string(TW_BUILD_DIR "/") + program, Program(program));
        }
        if (fs::exists(TW_BUILD_DIR "/TW-150-DOS.EXE")) {
            fs::create_directories(dir + "/prefix/share/tw150");
            fs::copy_file(TW_BUILD_DIR "/TW-150-DOS.EXE",
                          dir + "/prefix/share/tw150/TW-150-DOS.EXE");
        }
        twtest::Shell("chmod -R a+rX " + Quote(dir + "/prefix"));
        std::string out;
        ASSERT_EQ(twtest::MakeDemoRelease(dir + "/rel", &out), 0) << out;
        ASSERT_EQ(twtest::Shell(Quote(Program("mkrelease")) + " " + Quote(dir + "/rel") + " " +
                                    Quote(dir + "/TW-150.EXE"),
                                &out),
                  0)
            << out;
        fs::create_directory(dir + "/adir");
        ASSERT_EQ(mkfifo((dir + "/afifo").c_str(), 0644), 0);
        twtest::WriteFile(dir + "/locked", "not to be read");
        chmod((dir + "/locked").c_str(), 0);
        fs::create_directory(dir + "/lockeddir");
        chmod((dir + "/lockeddir").c_str(), 0555);
        twtest::WriteFile(dir + "/plain", "a file");
    }

    std::string Program(const std::string& name) const { return dir + "/prefix/bin/" + name; }

    // Root reads and writes whatever the permissions say: the unreadable
    // cases then run as the user nobody.
    std::string AsUser() const {
        if (geteuid() != 0) return "";
        if (twtest::Shell("command -v setpriv >/dev/null") != 0) return "-";
        return "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
};

TEST_F(FileArguments, EachKindOfBadFileGivesItsReasonAndExitOne) {
    struct Slot {
        const char* program;
        const char* args; // @ stands for the bad path
        bool directory;   // the argument is a directory (DIR): a plain file is its bad case
        bool written;     // the argument is written (OUT)
    };
    const Slot slots[] = {
        {"signzip", "@", false, false},
        {"signzip", "--check @", false, false},
        {"mkrelease", "--list @", false, false},
        {"mkrelease", "--program @ rel OUT.EXE", false, false},
        {"mkrelease", "@ OUT.EXE", true, false},
        {"mkrelease", "rel @", false, true},
    };
    const Bad kinds[] = {Bad::Directory, Bad::Fifo, Bad::Unreadable, Bad::Missing};
    std::string user = AsUser();
    for (const Slot& slot : slots) {
        for (Bad kind : kinds) {
            std::string path, reason;
            switch (kind) {
            case Bad::Directory:
                path = slot.directory ? "plain" : "adir";
                reason = slot.directory ? "Not a directory" : "Is a directory";
                break;
            case Bad::Fifo:
                path = "afifo";
                reason = slot.directory ? "Not a directory" : "Not a regular file (a FIFO)";
                break;
            case Bad::Unreadable:
                path = slot.written ? "lockeddir/OUT.EXE" : "locked";
                reason = "Permission denied";
                if (slot.directory) {
                    path = "lockeddir";
                    chmod((dir + "/lockeddir").c_str(), 0);
                }
                break;
            case Bad::Missing:
                path = slot.written ? "nosuch/OUT.EXE" : "nosuch";
                reason = "No such file or directory";
                break;
            }
            std::string args = slot.args;
            args.replace(args.find('@'), 1, path);
            SCOPED_TRACE(std::string(slot.program) + " " + args);
            if (kind == Bad::Unreadable && user == "-") {
                ADD_FAILURE()
                    << "running as root without setpriv: the unreadable case is not tested";
                continue;
            }
            std::string prefix = kind == Bad::Unreadable ? user : "";
            std::string out, err;
            int code = twtest::Shell("cd " + Quote(dir) + " && (" + prefix + "timeout 20 " +
                                         Quote(Program(slot.program)) + " " + args + " 2>err.txt)",
                                     &out);
            err = twtest::ReadFile(dir + "/err.txt");
            chmod((dir + "/lockeddir").c_str(), 0555);
            EXPECT_EQ(code, 1) << err;
            EXPECT_EQ(out, "");
            EXPECT_EQ(err.rfind(std::string(slot.program) + ": ", 0), 0u) << err;
            EXPECT_NE(err.find(path), std::string::npos) << err;
            EXPECT_NE(err.find(": " + reason), std::string::npos) << err;
            EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
        }
    }
    // Nothing was written where OUT was refused: the FIFO is still one.
    struct stat st;
    ASSERT_EQ(stat((dir + "/afifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(fs::exists(dir + "/OUT.EXE"));
}

// A signed archive keeps everything before its end record: a file that
// cannot be written leaves the archive as it was.
TEST_F(FileArguments, SigningAnArchiveItMayNotWriteLeavesItAsItWas) {
    std::string user = AsUser();
    if (user == "-")
        GTEST_SKIP() << "not installed: setpriv (util-linux), which the test needs as root";
    ASSERT_EQ(
        twtest::Shell("cd " + Quote(dir) + " && zip -q -X A.ZIP TW-150.EXE && chmod 444 A.ZIP"), 0);
    std::string before = twtest::ReadFile(dir + "/A.ZIP"), out;
    EXPECT_EQ(twtest::Shell(
                  "cd " + Quote(dir) + " && " + user + Quote(Program("signzip")) + " A.ZIP", &out),
              1);
    EXPECT_NE(out.find("signzip: cannot write A.ZIP: Permission denied"), std::string::npos) << out;
    EXPECT_EQ(twtest::ReadFile(dir + "/A.ZIP"), before);
}

// A release file in DIR that is a directory or a FIFO is refused with the
// reason, not taken for missing.
TEST_F(FileArguments, MkreleaseRefusesAReleaseFileThatIsNoFile) {
    fs::remove(dir + "/rel/TW01.150");
    fs::create_directory(dir + "/rel/TW01.150");
    fs::remove(dir + "/rel/TWNET.290");
    ASSERT_EQ(mkfifo((dir + "/rel/twnet.290").c_str(), 0644), 0);
    std::string out;
    EXPECT_EQ(twtest::Shell("cd " + Quote(dir) + " && timeout 20 " + Quote(Program("mkrelease")) +
                                " rel OUT.EXE",
                            &out),
              1);
    EXPECT_EQ(out, "mkrelease: cannot read rel/TW01.150: Is a directory\n");
    fs::remove(dir + "/rel/TW01.150");
    twtest::WriteFile(dir + "/rel/TW01.150", "back");
    EXPECT_EQ(twtest::Shell("cd " + Quote(dir) + " && timeout 20 " + Quote(Program("mkrelease")) +
                                " rel OUT.EXE",
                            &out),
              1);
    EXPECT_EQ(out, "mkrelease: cannot read rel/twnet.290: Not a regular file (a FIFO)\n");
    EXPECT_FALSE(fs::exists(dir + "/OUT.EXE"));
}

TEST_F(FileArguments, MkreleaseNamesEveryMissingReleaseFile) {
    for (const char* name : {"TW.EXE", "KITTWO.LST", "TWHELP.IDX"})
        fs::remove(dir + "/rel/" + name);
    std::string out;
    EXPECT_EQ(twtest::Shell(
                  "cd " + Quote(dir) + " && " + Quote(Program("mkrelease")) + " rel OUT.EXE", &out),
              1);
    EXPECT_EQ(out, "mkrelease: the release directory rel has no release files TW.EXE, KITTWO.LST, "
                   "TWHELP.IDX (DIR must hold all 19)\n");
    EXPECT_FALSE(fs::exists(dir + "/OUT.EXE"));
}

} // namespace
