// A fresh installation takes none of the upgrade's steps: old program files
// other than TW.EXE in the installation directory stay where they are.
#include <string>

#include "support/drive.h"

namespace {

using namespace reltest;

using FreshInstallTest = DriveTest;

TEST_F(FreshInstallTest, LeavesOldProgramFilesWithoutTwExeAlone) {
    const std::string tw = C() + "/TW/";
    const char* old[] = {"TWMAILER.EXE", "TWEDIT.OVR", "TW01.140", "TW05X.1"};
    for (const char* name : old) WriteFile(tw + name, std::string("old ") + name);
    PutImage(relimage::Build(relimage::DefaultStub(), SampleFiles(), 21), "DL/TW-150.EXE");

    TwRun run = Tw150({"--start", "C:\\DL", "--keys", " AGREE{Enter}{Esc}C:\\TW{F10}"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* name : old) EXPECT_EQ(ReadFile(tw + name), std::string("old ") + name) << name;
    EXPECT_EQ(ReadBytes(tw + "TW.EXE"), SampleFiles()[0]);
    EXPECT_EQ(run.screen.keys, "{T:00}{W:00}{Enter:00}");
}

} // namespace
