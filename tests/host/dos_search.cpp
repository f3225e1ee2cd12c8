// Directory search on the virtual machine: DOS wildcards on 8.3 names,
// attribute masks, "." and "..", and searches that outlive their files.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "host/dos_helpers.h"
#include "platform/host/machine/machine.h"
#include "support/fixture.h"

namespace {

using DosSearch = MachineTest;

TEST_F(DosSearch, WildcardsFollowTheDosRules) {
    for (const char* n : {"TW01.150", "TW01X.1", "TW01.200", "TW01", "TW010.140", "README",
                          "README.TXT", "A.B", "tw05.1", "TWO.150"})
        WriteHostFile(n, "x");
    struct Case {
        const char* pattern;
        Names found;
    } cases[] = {
        {"TW01*.1*", {"TW01.150", "TW010.140", "TW01X.1"}},
        {"TW05*.1*", {"TW05.1"}},
        {"tw01*.1*", {"TW01.150", "TW010.140", "TW01X.1"}},
        {"*.*",
         {"A.B", "README", "README.TXT", "TW01", "TW01.150", "TW01.200", "TW010.140", "TW01X.1",
          "TW05.1", "TWO.150"}},
        {"*", {"README", "TW01"}}, // no extension
        {"README.*", {"README", "README.TXT"}},
        {"TW01", {"TW01"}},
        {"TW01.", {"TW01"}},
        {"TW0?.150", {"TW01.150"}},
        {"TW??.150", {"TW01.150", "TWO.150"}},
        {"?.?", {"A.B"}},
        {"*.1", {"TW01X.1", "TW05.1"}},
        {"T*X.*", {"TW01", "TW01.150", "TW01.200", "TW010.140", "TW01X.1", "TW05.1", "TWO.150"}},
        {"TW01.1500", {"TW01.150"}}, // cut to 8.3 like every name
        {"TW01.150", {"TW01.150"}},
        {"NOTHING.*", {}},
        {"\\TW01.150", {"TW01.150"}},
        {"C:TW01.150", {"TW01.150"}},
        {"C:\\TW01.150", {"TW01.150"}},
        {"C:/TW01.150", {"TW01.150"}},
    };
    for (const Case& c : cases) EXPECT_EQ(DosFind(c.pattern, 0), c.found) << c.pattern;
}

TEST_F(DosSearch, AttributeMasksAdmitHiddenSystemAndDirectoriesOnlyWhenAsked) {
    WriteHostFile("NORMAL", "x");
    WriteHostFile("RDONLY", "x");
    WriteHostFile("HIDDEN", "x");
    WriteHostFile("SYSTEM", "x");
    std::filesystem::create_directories(root + "/DIR");
    std::filesystem::create_directories(root + "/HIDDIR");
    ASSERT_EQ(Int21SetAttr("RDONLY", DosAttrReadOnly), 0);
    ASSERT_EQ(Int21SetAttr("HIDDEN", DosAttrHidden), 0);
    ASSERT_EQ(Int21SetAttr("SYSTEM", DosAttrSystem | DosAttrArchive), 0);
    ASSERT_EQ(Int21SetAttr("HIDDIR", DosAttrHidden), 0);
    struct Case {
        uint16_t mask;
        Names found;
    } cases[] = {
        {0x00, {"NORMAL", "RDONLY"}},
        {0x01, {"NORMAL", "RDONLY"}}, // read-only and archive bits are ignored
        {0x20, {"NORMAL", "RDONLY"}},
        {0x21, {"NORMAL", "RDONLY"}},
        {0x02, {"HIDDEN", "NORMAL", "RDONLY"}},
        {0x04, {"NORMAL", "RDONLY", "SYSTEM"}},
        {0x10, {"DIR", "NORMAL", "RDONLY"}},
        {0x12, {"DIR", "HIDDEN", "HIDDIR", "NORMAL", "RDONLY"}},
        {0x16, {"DIR", "HIDDEN", "HIDDIR", "NORMAL", "RDONLY", "SYSTEM"}},
        {0x08, {}}, // the volume label alone, and there is none
        {0x18, {"DIR", "NORMAL", "RDONLY"}},
    };
    for (const Case& c : cases) EXPECT_EQ(DosFind("*", c.mask), c.found) << std::hex << c.mask;
}

TEST_F(DosSearch, TheRecordCarriesNameAttributeSizeDateAndTime) {
    WriteHostFile("sub/tw.exe", std::string(1234, 'x'));
    ASSERT_EQ(Int21SetAttr("SUB\\TW.EXE", DosAttrReadOnly | DosAttrArchive), 0);
    int16_t h = Int21Open("SUB\\TW.EXE", DosOpenReadOnly);
    ASSERT_GE(h, 0);
    ASSERT_EQ(Int21SetFileTime(h, 0xB800, 0x194F), 0);
    Int21Close(h);

    DosFindRecord rec;
    ASSERT_EQ(Int21FindFirst("SUB\\*.EXE", DosAttrArchive, &rec), 0);
    EXPECT_STREQ(rec.name, "TW.EXE");
    EXPECT_EQ(rec.attr, DosAttrReadOnly | DosAttrArchive);
    EXPECT_EQ(rec.size, 1234u);
    EXPECT_EQ(rec.date, 0x194F);
    EXPECT_EQ(rec.time, 0xB800);
    EXPECT_EQ(Int21FindNext(&rec), -DosErrNoMoreFiles);
    EXPECT_EQ(Int21FindNext(&rec), -DosErrNoMoreFiles) << "and stays at the end";

    ASSERT_EQ(Int21FindFirst("SUB", DosAttrDirectory, &rec), 0);
    EXPECT_STREQ(rec.name, "SUB");
    EXPECT_EQ(rec.attr, DosAttrDirectory);
    EXPECT_EQ(rec.size, 0u);
}

TEST_F(DosSearch, DotEntriesAppearInSubdirectoriesWithTheDirectoryMask) {
    WriteHostFile("SUB/F.TXT", "x");
    EXPECT_EQ(DosFind("SUB\\*.*", DosAttrDirectory), (Names{".", "..", "F.TXT"}));
    EXPECT_EQ(DosFind("SUB\\*.*", 0), Names{"F.TXT"});
    EXPECT_EQ(DosFind("*.*", DosAttrDirectory), Names{"SUB"}) << "the root has none";
    EXPECT_EQ(DosFind("SUB\\.", DosAttrDirectory), Names{"."});
    EXPECT_EQ(DosFind("SUB\\..", DosAttrDirectory), Names{".."});
    ASSERT_EQ(Int21ChangeDir("SUB"), 0);
    EXPECT_EQ(DosFind("*", DosAttrDirectory), (Names{".", ".."}));
    DosFindRecord rec;
    ASSERT_EQ(Int21FindFirst("*.*", DosAttrDirectory, &rec), 0);
    EXPECT_EQ(rec.attr, DosAttrDirectory);
}

TEST_F(DosSearch, DeletingWhatWasFoundDoesNotDisturbTheSearch) {
    const char* names[] = {"TW01.100", "TW01.110", "TW01.120", "TW01.130", "TW01.140"};
    for (const char* n : names) WriteHostFile(n, "x");
    WriteHostFile("KEEP.TXT", "x");
    ASSERT_EQ(Int21SetAttr("TW01.120", DosAttrReadOnly), 0);
    DosFindRecord rec;
    Names seen;
    for (int16_t r = Int21FindFirst("TW01*.1*", DosAttrReadOnly | DosAttrArchive, &rec); r >= 0;
         r = Int21FindNext(&rec)) {
        seen.push_back(rec.name);
        if (rec.attr & DosAttrReadOnly) Int21SetAttr(rec.name, 0);
        EXPECT_EQ(Int21Delete(rec.name), 0) << rec.name;
    }
    EXPECT_EQ(seen, Names(std::begin(names), std::end(names)));
    EXPECT_EQ(DosFind("*.*", 0), Names{"KEEP.TXT"});
}

TEST_F(DosSearch, AFileDeletedAheadOfTheSearchIsPassedOver) {
    for (const char* n : {"A.TXT", "B.TXT", "C.TXT"}) WriteHostFile(n, "x");
    DosFindRecord rec;
    ASSERT_EQ(Int21FindFirst("*.TXT", 0, &rec), 0);
    EXPECT_STREQ(rec.name, "A.TXT");
    ASSERT_EQ(Int21Delete("B.TXT"), 0);
    ASSERT_EQ(Int21FindNext(&rec), 0);
    EXPECT_STREQ(rec.name, "C.TXT");
}

TEST_F(DosSearch, SearchesRunSideBySideAndCopiesGoOnByThemselves) {
    WriteHostFile("A.TXT", "x");
    WriteHostFile("B.TXT", "x");
    WriteHostFile("D/X.DAT", "x");
    WriteHostFile("D/Y.DAT", "x");
    DosFindRecord outer, inner;
    ASSERT_EQ(Int21FindFirst("*.TXT", 0, &outer), 0);
    ASSERT_EQ(Int21FindFirst("D\\*.DAT", 0, &inner), 0);
    ASSERT_EQ(Int21ChangeDir("D"), 0) << "a search keeps its directory";
    DosFindRecord copy = outer;
    ASSERT_EQ(Int21FindNext(&outer), 0);
    EXPECT_STREQ(outer.name, "B.TXT");
    ASSERT_EQ(Int21FindNext(&inner), 0);
    EXPECT_STREQ(inner.name, "Y.DAT");
    ASSERT_EQ(Int21FindNext(&copy), 0);
    EXPECT_STREQ(copy.name, "B.TXT");
    EXPECT_EQ(Int21FindNext(&outer), -DosErrNoMoreFiles);
    EXPECT_EQ(Int21FindNext(&inner), -DosErrNoMoreFiles);
}

TEST_F(DosSearch, OnlyFilesAndDirectoriesWithDosNamesAreListed) {
    WriteHostFile("readme.txt", "lower");
    WriteHostFile("README.TXT", "upper");
    WriteHostFile("LONGNAME.TEXT", "x");
    ASSERT_EQ(mkfifo(HostFile("PIPE").c_str(), 0644), 0);
    std::filesystem::create_symlink(root + "/nowhere", root + "/DANGLE");
    EXPECT_EQ(DosFind("*.*", 0x16), Names{"README.TXT"}) << "case variants are one name";
    EXPECT_EQ(DosGet("readme.txt"), "upper") << "the upper case host name comes first";
    EXPECT_EQ(Int21Open("PIPE", DosOpenReadOnly), -DosErrFileNotFound);
}

TEST_F(DosSearch, FailuresGiveTheDosErrors) {
    WriteHostFile("F.TXT", "x");
    DosFindRecord rec;
    struct Case {
        const char* pattern;
        int error;
    } cases[] = {
        {"*.DOC", DosErrNoMoreFiles},       {"NOPE\\*.*", DosErrPathNotFound},
        {"F.TXT\\*.*", DosErrPathNotFound}, {"Q:\\*.*", DosErrPathNotFound},
        {"Q:*.*", DosErrPathNotFound},      {"A+B.*", DosErrPathNotFound},
        {"*.*.*", DosErrFileNotFound},      {"C:\\", DosErrNoMoreFiles},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Int21FindFirst(c.pattern, 0x16, &rec), -c.error) << c.pattern;
    EXPECT_EQ(Int21FindNext(&rec), -DosErrNoMoreFiles) << "after a failed find first";
    DosFindRecord junk{};
    EXPECT_EQ(Int21FindNext(&junk), -DosErrNoMoreFiles);
}

} // namespace
