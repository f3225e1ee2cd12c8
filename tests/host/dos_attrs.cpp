// File attributes on the virtual machine: read-only is the owner write bit
// and is enforced by the machine itself (these tests run as root in CI);
// hidden, system and archive live in user.DOSATTRIB.
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <filesystem>

#include "host/dos_helpers.h"
#include "platform/host/machine/attrs.h"
#include "platform/host/machine/machine.h"
#include "support/fixture.h"

namespace {

// The helpers look at the host file directly, past the machine, so that a test can compare what
// the Int21 calls report with the mode and the xattr really stored.
class DosAttrs : public MachineTest {
  protected:
    // A failed stat also gives 0, so a test for cleared bits has to show by other means that the
    // file exists.
    mode_t Mode(const std::string& rel) {
        struct stat st;
        return stat(HostFile(rel).c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    // The text of user.DOSATTRIB; skips the test where the host refuses it.
    std::string XattrText(const std::string& rel) {
        char buf[64];
        ssize_t n = getxattr(HostFile(rel).c_str(), "user.DOSATTRIB", buf, sizeof buf);
        if (n < 0 && errno == ENOTSUP) return "<unsupported>";
        return n < 0 ? "<none>" : std::string(buf, n);
    }
    // Tries a real write, under another name than user.DOSATTRIB, and removes the probe file so
    // that the drive is left as it was.
    bool XattrSupported() {
        WriteHostFile("probe", "");
        bool ok = setxattr(HostFile("probe").c_str(), "user.probe", "1", 1, 0) == 0;
        std::filesystem::remove(HostFile("probe"));
        return ok;
    }
};

// Int21 calls return a DOS error as its negated code. The mode is set with chmod, not
// Int21SetAttr, so the host's bits alone must bring about the refusals. Create is among them
// because it would empty an existing file.
TEST_F(DosAttrs, ReadOnlyFilesAreProtectedEvenFromRoot) {
    WriteHostFile("RO.TXT", "keep");
    chmod(HostFile("RO.TXT").c_str(), 0444);
    EXPECT_EQ(Int21GetAttr("RO.TXT"), DosAttrReadOnly | DosAttrArchive);
    EXPECT_EQ(Int21Open("RO.TXT", DosOpenReadWrite), -DosErrAccessDenied);
    EXPECT_EQ(Int21Open("RO.TXT", DosOpenWriteOnly), -DosErrAccessDenied);
    EXPECT_EQ(Int21Create("RO.TXT", DosAttrArchive), -DosErrAccessDenied);
    EXPECT_EQ(Int21Delete("RO.TXT"), -DosErrAccessDenied);
    EXPECT_EQ(Int21Rename("RO.TXT", "OTHER.TXT"), -DosErrAccessDenied);
    EXPECT_EQ(DosGet("RO.TXT"), "keep") << "reading is allowed";
    EXPECT_EQ(ReadHostFile("RO.TXT"), "keep");
    EXPECT_FALSE(HostFileExists("OTHER.TXT"));
}

TEST_F(DosAttrs, SetAttrMapsReadOnlyToTheWriteBitAndTheRestToTheXattr) {
    WriteHostFile("F.TXT", "x");
    chmod(HostFile("F.TXT").c_str(), 0664);
    EXPECT_EQ(Int21GetAttr("F.TXT"), DosAttrArchive) << "no xattr reads as archive";

    EXPECT_EQ(Int21SetAttr("F.TXT", DosAttrReadOnly | DosAttrArchive), 0);
    // From 0664 all three write bits go, not just the owner's.
    EXPECT_EQ(Mode("F.TXT"), 0444u);
    EXPECT_EQ(Int21GetAttr("F.TXT"), DosAttrReadOnly | DosAttrArchive);
    EXPECT_EQ(Int21Delete("F.TXT"), -DosErrAccessDenied);

    EXPECT_EQ(Int21SetAttr("F.TXT", 0), 0) << "0 clears everything, read-only included";
    EXPECT_EQ(Mode("F.TXT") & S_IWUSR, S_IWUSR);
    // A stored 0 is not the same as no xattr, which read as archive above, so clearing must leave
    // a record.
    EXPECT_EQ(Int21GetAttr("F.TXT"), 0);

    EXPECT_EQ(Int21SetAttr("F.TXT", DosAttrHidden | DosAttrSystem), 0);
    EXPECT_EQ(Int21GetAttr("F.TXT"), DosAttrHidden | DosAttrSystem);

    // Directory and volume tell what kind of entry it is and cannot be given to a file.
    EXPECT_EQ(Int21SetAttr("F.TXT", DosAttrDirectory), -DosErrAccessDenied);
    EXPECT_EQ(Int21SetAttr("F.TXT", DosAttrVolume), -DosErrAccessDenied);
    EXPECT_EQ(Int21SetAttr("NOPE.TXT", 0), -DosErrFileNotFound);
    EXPECT_EQ(Int21GetAttr("NOPE.TXT"), -DosErrFileNotFound);
    // A missing last name is "file not found", a missing directory on the way "path not found". A
    // wildcard is not expanded, even though F.TXT would match F.*.
    EXPECT_EQ(Int21GetAttr("NOPE\\F.TXT"), -DosErrPathNotFound);
    EXPECT_EQ(Int21GetAttr("F.*"), -DosErrFileNotFound);
}

TEST_F(DosAttrs, TheXattrHoldsTheByteAsHexText) {
    if (!XattrSupported()) GTEST_SKIP() << "no user xattrs on this filesystem";
    WriteHostFile("F.TXT", "x");
    EXPECT_EQ(XattrText("F.TXT"), "<none>");
    EXPECT_EQ(Int21SetAttr("F.TXT", DosAttrHidden | DosAttrArchive), 0);
    // Hidden 0x02 and archive 0x20 add up to 0x22.
    EXPECT_EQ(XattrText("F.TXT"), "0x22");
    EXPECT_EQ(Int21SetAttr("F.TXT", DosAttrReadOnly | DosAttrSystem), 0);
    // Read-only 0x01 and system 0x04 were set, but just the 4 is stored, without a leading zero.
    EXPECT_EQ(XattrText("F.TXT"), "0x4") << "read-only is the mode, not the xattr";

    // What other DOS layers wrote is read back, upper case or with a NUL.
    WriteHostFile("G.TXT", "x");
    // The length 5 takes in the NUL after the four characters; 0x26 is 0x02 + 0x04 + 0x20.
    setxattr(HostFile("G.TXT").c_str(), "user.DOSATTRIB", "0X26", 5, 0);
    EXPECT_EQ(Int21GetAttr("G.TXT"), DosAttrHidden | DosAttrSystem | DosAttrArchive);
    // Text that is no number counts as no xattr, hence archive.
    setxattr(HostFile("G.TXT").c_str(), "user.DOSATTRIB", "junk", 4, 0);
    EXPECT_EQ(Int21GetAttr("G.TXT"), DosAttrArchive);
}

// Read-only binds later opens, not the handle that Create returns, so a program can still fill the
// file it has just made.
TEST_F(DosAttrs, CreateGivesTheAttributeButAWritableHandle) {
    int16_t h = Int21Create("NEW.TXT", DosAttrReadOnly | DosAttrHidden);
    ASSERT_GE(h, 0);
    EXPECT_EQ(Int21Write(h, "data", 4), 4);
    Int21Close(h);
    EXPECT_EQ(ReadHostFile("NEW.TXT"), "data");
    EXPECT_EQ(Int21GetAttr("NEW.TXT"), DosAttrReadOnly | DosAttrHidden | DosAttrArchive)
        << "written, so archive is set";
    EXPECT_EQ(Mode("NEW.TXT") & 0222, 0u);
}

TEST_F(DosAttrs, WritingSetsTheArchiveBit) {
    WriteHostFile("F.TXT", "x");
    // Setting hidden alone drops the archive bit, so its return can be seen. It is looked for
    // after the close, so the test leaves open whether the write or the close sets it.
    ASSERT_EQ(Int21SetAttr("F.TXT", DosAttrHidden), 0);
    int16_t h = Int21Open("F.TXT", DosOpenReadWrite);
    EXPECT_EQ(Int21GetAttr("F.TXT"), DosAttrHidden) << "opening alone changes nothing";
    Int21Write(h, "y", 1);
    Int21Close(h);
    EXPECT_EQ(Int21GetAttr("F.TXT"), DosAttrHidden | DosAttrArchive);
}

TEST_F(DosAttrs, DirectoriesCarryTheDirectoryBit) {
    std::filesystem::create_directory(root + "/DIR");
    // The directory bit comes from the entry itself and is added to the stored bits: setting
    // hidden alone keeps it. Unlike a file, a directory without stored bits does not read as
    // archive.
    EXPECT_EQ(Int21GetAttr("DIR"), DosAttrDirectory);
    EXPECT_EQ(Int21GetAttr("C:\\"), DosAttrDirectory);
    EXPECT_EQ(Int21SetAttr("DIR", DosAttrHidden), 0);
    EXPECT_EQ(Int21GetAttr("DIR"), DosAttrDirectory | DosAttrHidden);
    EXPECT_EQ(Int21MakeDir("DIR\\INNER"), 0) << "the host directory stays writable";
}

} // namespace

namespace {

// Where the filesystem refuses user xattrs, the machine keeps the bits for
// the run in a table of its own, by file identity.
TEST_F(DosAttrs, WithoutXattrsTheBitsLiveInATableForTheRun) {
    host::dosfs::KeepAttrsInTable(true);
    WriteHostFile("F.TXT", "x");
    ASSERT_EQ(Int21SetAttr("F.TXT", DosAttrHidden | DosAttrSystem), 0);
    EXPECT_EQ(XattrText("F.TXT"), "<none>");
    EXPECT_EQ(Int21GetAttr("F.TXT"), DosAttrHidden | DosAttrSystem);
    // A rename keeps the file's identity, so bits kept by identity follow it, where a table by
    // name would lose them.
    ASSERT_EQ(Int21Rename("F.TXT", "G.TXT"), 0);
    EXPECT_EQ(Int21GetAttr("G.TXT"), DosAttrHidden | DosAttrSystem) << "the file keeps them";
    // A search with attribute 0 passes over hidden and system files, so the bits from the table
    // must reach the search as well.
    EXPECT_EQ(DosFind("*.*", 0), Names{});
    // The host may give the deleted file's inode number to the next one, so the old bits must go
    // with the file or the new G.TXT could inherit them.
    ASSERT_EQ(Int21Delete("G.TXT"), 0);
    ASSERT_GE(DosPut("G.TXT", "new"), 0);
    EXPECT_EQ(Int21GetAttr("G.TXT"), DosAttrArchive) << "a new file starts afresh";
}

} // namespace
