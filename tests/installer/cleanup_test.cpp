// Deleting the files of an earlier version: DirectoryPart, DeleteMatching
// and the fixed lists of UpgradeCleanup.
#include <filesystem>
#include <set>
#include <string>

#include "installer/cleanup.h"
#include "platform/dos.h"
#include "support/fixture.h"
#include "support/pstr.h"

namespace {

TEST(DirectoryPartTest, UpToAndIncludingTheLastBackslash) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"TW01*.1*", ""},
        {"C:\\TW\\TW01*.1*", "C:\\TW\\"},
        {"C:\\TW\\", "C:\\TW\\"},
        {"C:TW01*.1*", ""},
        {"\\TW01*.1*", "\\"},
        {"A\\B\\C", "A\\B\\"},
        {"", ""},
    };
    for (const Case& c : cases) {
        PString path, out;
        PStrSet(path, c.path);
        DirectoryPart(out, path);
        EXPECT_EQ(S(out), c.expected) << c.path;
        DirectoryPart(path, path); // the result may replace the argument
        EXPECT_EQ(S(path), c.expected) << c.path;
    }
}

class CleanupTest : public MachineTest {
  protected:
    // Creates each file (host name under root) with a few bytes.
    void Make(std::initializer_list<const char*> names) {
        for (const char* n : names) WriteHostFile(n, std::string("old"));
    }
    void SetDosAttr(const char* dosName, uint16_t attr) {
        ASSERT_GE(Int21SetAttr(dosName, attr), 0) << dosName;
    }
    std::set<std::string> Remaining(const std::string& dir = "") {
        std::set<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(root + "/" + dir))
            names.insert(e.path().filename().string());
        return names;
    }
};

TEST_F(CleanupTest, DeleteMatchingTakesEveryMatchReadOnlyIncluded) {
    Make({"TW01.150", "TW01.140", "TW01X.1", "TW01.200", "TW02.150", "TW01H.150", "TW01S.150"});
    MakeHostFileReadOnly("TW01.140");
    SetDosAttr("TW01H.150", DosAttrHidden | DosAttrArchive);
    SetDosAttr("TW01S.150", DosAttrSystem);
    std::filesystem::create_directory(root + "/TW01D.1");

    DeleteMatching("TW01*.1*");
    EXPECT_EQ(Remaining(),
              (std::set<std::string>{"TW01.200", "TW02.150", "TW01H.150", "TW01S.150", "TW01D.1"}));
}

TEST_F(CleanupTest, DeleteMatchingNamesTheFilesWithTheDirectoryPart) {
    Make({"TW01.150", "SUB/TW01.150", "SUB/TW01.140", "SUB/TW02.150"});
    MakeHostFileReadOnly("SUB/TW01.140");
    DeleteMatching("SUB\\TW01*.1*");
    EXPECT_EQ(Remaining("SUB"), (std::set<std::string>{"TW02.150"}));
    EXPECT_TRUE(HostFileExists("TW01.150"));

    Make({"SUB/TW03.150"});
    DeleteMatching("C:\\SUB\\TW03*.1*");
    EXPECT_EQ(Remaining("SUB"), (std::set<std::string>{"TW02.150"}));
}

TEST_F(CleanupTest, DeleteQuietlyLeavesReadOnlyAndMissingFilesAlone) {
    Make({"DATABASE.DAT", "DATABASE.IX"});
    MakeHostFileReadOnly("DATABASE.IX");
    DeleteQuietly("DATABASE.DAT");
    DeleteQuietly("DATABASE.IX");
    DeleteQuietly("MISSING.DAT");
    DeleteQuietly("NODIR\\X.DAT");
    EXPECT_EQ(Remaining(), (std::set<std::string>{"DATABASE.IX"}));
}

TEST_F(CleanupTest, UpgradeCleanupRemovesTheOldProgramFiles) {
    Make({"TW.EXE", "TWMAILER.EXE", "TWMAILER.OVR", "TWEDIT.EXE", "TWEDIT.OVR", "TWUTIL.EXE",
          "TW00.140", "TW01.140", "TW02X.1", "TW03.150", "TW04.199", "TW05.1", "TW06.150",
          "TW01.200", "TWHELP.TXT", "TW03.141", "NODELIST.AUT"});
    MakeHostFileReadOnly("TW.EXE");   // single names keep the attribute: it stays
    MakeHostFileReadOnly("TW01.140"); // patterns clear it first: it goes
    SetDosAttr("TW03.141", DosAttrHidden);

    UpgradeCleanup();
    EXPECT_EQ(Remaining(), (std::set<std::string>{"TW.EXE", "TW06.150", "TW01.200", "TWHELP.TXT",
                                                  "TW03.141", "NODELIST.AUT"}));
}

} // namespace
