// What a DOS child in DOSBox is given, built from plain values: no DOSBox,
// no bubblewrap, no files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/programs/dosconfig.h"

namespace {

using host::SandboxBind;

TEST(DosboxConfig, PathsThatALineOfTheConfigurationCannotHold) {
    struct Case {
        const char* path;
        const char* problem;
    } cases[] = {
        {"/home/me/tw drive", ""},
        {"/tmp/a\nb", "a control character (such as a line end)"},
        {"/tmp/a\x7F", "a control character (such as a line end)"},
        {"/tmp/say \"hi\"", "a double quote"},
        {"/tmp/100%", "a percent sign"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::ConfigPathProblem(c.path), c.problem) << c.path;
}

TEST(DosboxConfig, TheEnvironmentBlockHoldsEachStringOnceOrSaysWhyNot) {
    std::string why;
    EXPECT_EQ(host::EnvironmentBlock({"PATH=Z:\\", "COMSPEC=Z:\\COMMAND.COM"}, &why),
              std::string("PATH=Z:\\\0COMSPEC=Z:\\COMMAND.COM\0\0", 33));
    EXPECT_EQ(host::EnvironmentBlock({std::string("A=x\ry")}, &why), "");
    EXPECT_EQ(why, "the environment variable A's value holds a CR, which a DOS environment "
                   "string cannot hold");
    EXPECT_EQ(host::EnvironmentBlock({std::string("A\nB=1")}, &why), "");
    EXPECT_EQ(why, "the environment variable A\nB's name holds an LF, which a DOS environment "
                   "string cannot hold");
    EXPECT_EQ(host::EnvironmentBlock({"X=" + std::string(32766, 'x')}, &why), "");
    EXPECT_EQ(why, "the environment takes 32770 bytes, more than the 32,768 of a DOS environment");
    EXPECT_EQ(host::EnvironmentBlock({"X=" + std::string(32764, 'x')}, &why).size(), 32768u);
}

TEST(DosboxConfig, ProgramPathsAreMadeAbsolute) {
    EXPECT_EQ(host::AbsoluteDosPath("TW.EXE", "C:\\TW"), "C:\\TW\\TW.EXE");
    EXPECT_EQ(host::AbsoluteDosPath("TW.EXE", "C:\\"), "C:\\TW.EXE");
    EXPECT_EQ(host::AbsoluteDosPath("\\BIN\\PKZIP.EXE", "D:\\TW"), "D:\\BIN\\PKZIP.EXE");
    EXPECT_EQ(host::AbsoluteDosPath("E:\\X.COM", "C:\\TW"), "E:\\X.COM");
}

TEST(DosboxConfig, TheRoomOfADriveIsToldWithinDosboxsFigures) {
    struct Case {
        uint64_t room;
        const char* option;
    } cases[] = {
        {0, " -size 512,1,65535,0"},
        {1000000, " -size 512,1,65535,1953"},          // 999,936 bytes
        {100000000, " -size 512,3,65535,65104"},       // 99,999,744 bytes
        {5000000000ull, " -size 512,128,65535,65535"}, // DOSBox's most
    };
    for (const Case& c : cases) EXPECT_EQ(host::SizeOption(c.room), c.option) << c.room;
}

TEST(DosboxConfig, TheConfigurationMountsTheDrivesThenTurnsSecureModeOnThenStarts) {
    std::vector<host::DosboxMount> mounts = {{'C', "/home/me/c"}, {'D', "/mnt/d", true, 1000000}};
    std::string conf = host::DosboxConfig(mounts, "/tmp/tw-dosbox-1-abcdef", 'Y');
    std::string autoexec = conf.substr(conf.find("[autoexec]\n"));
    EXPECT_EQ(autoexec, "[autoexec]\n"
                        "mount C \"/home/me/c\"\n"
                        "mount D \"/mnt/d\" -size 512,1,65535,1953\n"
                        "mount Y \"/tmp/tw-dosbox-1-abcdef/drive\"\n"
                        "config -securemode\n"
                        "Y:\n"
                        "\\LAUNCH.COM\n"
                        "exit\n");
    for (const char* quiet : {"nosound=true", "serial1=disabled", "ipx=false", "cycles=max"})
        EXPECT_NE(conf.find(quiet), std::string::npos) << quiet;
}

TEST(DosboxConfig, TheStartersFiles) {
    EXPECT_EQ(host::ControlFile("C:\\TW\\TW.EXE", "C:\\TW", true, false, 'Y'),
              std::string("C:\\TW\\TW.EXE\0C:\\TW\0NUL\0\0", 24));
    EXPECT_EQ(host::ControlFile("C:\\TW\\TW.EXE", "C:\\TW", false, true, 'X'),
              std::string("C:\\TW\\TW.EXE\0C:\\TW\0X:\\OUT.TXT\0X:\\IN.TXT\0", 40));
    EXPECT_EQ(host::TailFile(" EXPORT TARNWICK.AUT"), "\x14 EXPORT TARNWICK.AUT\r");
    EXPECT_EQ(host::TailFile(""), std::string("\0\r", 2));
}

TEST(DosboxConfig, DosboxGetsNothingOfTheUsersHomeOrDisplay) {
    std::vector<std::string> env =
        host::EngineEnvironment({"HOME=/home/me", "DISPLAY=:0", "XAUTHORITY=/home/me/.Xauthority",
                                 "SDL_VIDEODRIVER=x11", "XDG_CONFIG_HOME=/home/me/.config",
                                 "WAYLAND_DISPLAY=wayland-0", "PATH=/usr/bin", "LANG=C.UTF-8"},
                                "/tmp/run/home");
    EXPECT_EQ(env, (std::vector<std::string>{"PATH=/usr/bin", "LANG=C.UTF-8", "HOME=/tmp/run/home",
                                             "XDG_CONFIG_HOME=/tmp/run/home/.config",
                                             "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"}));
}

// The index of the first "OPTION A B" triple in args, args.size() when none.
size_t Find(const std::vector<std::string>& args, const std::string& option, const std::string& a,
            const std::string& b) {
    for (size_t i = 0; i + 2 < args.size(); ++i)
        if (args[i] == option && args[i + 1] == a && args[i + 2] == b) return i;
    return args.size();
}

TEST(DosboxConfig, TheSandboxShowsOnlyWhatItIsGivenAndTheImageReadOnly) {
    host::SandboxPlan plan;
    plan.tops = {{"/bin", "usr/bin"}, {"/lib64", ""}};
    plan.binary = "/opt/dosbox/bin/dosbox";
    plan.tmpDir = "/tmp/tw-dosbox-1-abcdef/tmp";
    plan.binds = {{"/tmp/tw-dosbox-1-abcdef/drive", true},
                  {"/home/me/c/DL/TW-150.EXE", false},
                  {"/home/me/c", true},
                  {"/tmp/tw-dosbox-1-abcdef", false}};
    std::vector<std::string> a = host::SandboxArgs("/usr/bin/bwrap", plan);
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ(a[0], "/usr/bin/bwrap");
    EXPECT_EQ(std::vector<std::string>(a.end() - 3, a.end()),
              (std::vector<std::string>{"--chdir", "/", "--"}));
    EXPECT_NE(std::find(a.begin(), a.end(), "--unshare-all"), a.end());
    EXPECT_NE(std::find(a.begin(), a.end(), "--die-with-parent"), a.end());
    size_t n = a.size();
    size_t tmp = Find(a, "--bind", plan.tmpDir, "/tmp");
    size_t run = Find(a, "--ro-bind", "/tmp/tw-dosbox-1-abcdef", "/tmp/tw-dosbox-1-abcdef");
    size_t own =
        Find(a, "--bind", "/tmp/tw-dosbox-1-abcdef/drive", "/tmp/tw-dosbox-1-abcdef/drive");
    size_t drive = Find(a, "--bind", "/home/me/c", "/home/me/c");
    size_t image = Find(a, "--ro-bind", "/home/me/c/DL/TW-150.EXE", "/home/me/c/DL/TW-150.EXE");
    size_t rootRo = Find(a, "--remount-ro", "/", "--chdir");
    for (size_t at : {tmp, run, own, drive, image, rootRo}) EXPECT_LT(at, n);
    EXPECT_LT(tmp, run) << "/tmp first, then what lies in it";
    EXPECT_LT(run, own) << "the private directory read-only, then its drive writable";
    EXPECT_LT(drive, image) << "the drive, then the image over it read-only";
    EXPECT_LT(image, rootRo);
    EXPECT_LT(Find(a, "--remount-ro", "/dev", "--remount-ro"), rootRo);
    EXPECT_LT(Find(a, "--symlink", "usr/bin", "/bin"), n);
    EXPECT_LT(Find(a, "--ro-bind", "/lib64", "/lib64"), n);
    EXPECT_LT(Find(a, "--ro-bind", plan.binary, plan.binary), n) << "a DOSBox outside /usr";
    EXPECT_EQ(Find(a, "--bind", "/", "/"), n);
    plan.binary = "/usr/bin/dosbox";
    plan.tmpDir.clear();
    a = host::SandboxArgs("bwrap", plan);
    EXPECT_EQ(Find(a, "--ro-bind", plan.binary, plan.binary), a.size()) << "/usr is there";
    EXPECT_LT(Find(a, "--tmpfs", "/tmp", "--dir"), a.size());
}

} // namespace
