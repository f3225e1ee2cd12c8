// Host directories read once and kept: a name that the host spells in
// lower case is found without reading the whole directory again, so that
// deleting every match of a pattern reads the directory a fixed number of
// times however many files match, and a directory changed on the host is
// read again.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "installer/cleanup.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "support/fixture.h"

namespace {

using DosListings = MachineTest;

// Sets a host directory's modification time a minute back, so that a
// listing read now cannot share a clock tick with its last change.
void Age(const std::string& dir) {
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    timespec times[2] = {st.st_atim, st.st_mtim};
    times[1].tv_sec -= 60;
    ASSERT_EQ(utimensat(AT_FDCWD, dir.c_str(), times, 0), 0);
}

TEST_F(DosListings, DeletingEveryMatchReadsTheDirectoryAFixedNumberOfTimes) {
    for (int n : {10, 400}) {
        SCOPED_TRACE(n);
        for (int i = 0; i < n; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "tw01%04d.150", i);
            WriteHostFile(name, "old");
        }
        WriteHostFile("tw02.150", "another pattern's");
        WriteHostFile("keep.txt", "kept");
        uint64_t before = host::ListingReads();
        DeleteMatching("TW01*.1*");
        // The search reads it once; a read in the tick of the directory's
        // last change is made once more.
        EXPECT_LE(host::ListingReads() - before, 2u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root),
                                std::filesystem::directory_iterator()),
                  2);
        EXPECT_TRUE(HostFileExists("tw02.150"));
        EXPECT_TRUE(HostFileExists("keep.txt"));
        std::filesystem::remove(HostFile("tw02.150"));
        std::filesystem::remove(HostFile("keep.txt"));
    }
}

TEST_F(DosListings, AListingIsKeptUntilTheDirectoryChanges) {
    WriteHostFile("DL/first.dat", "1");
    WriteHostFile("DL/second.dat", "2");
    Age(HostFile("DL"));
    ASSERT_EQ(Int21ChangeDir("C:\\DL"), 0);
    uint64_t start = host::ListingReads();
    EXPECT_EQ(Int21GetAttr("FIRST.DAT"), DosAttrArchive);
    EXPECT_EQ(Int21GetAttr("SECOND.DAT"), DosAttrArchive);
    EXPECT_EQ(host::ListingReads() - start, 1u) << "read once";

    // The machine's own changes keep it as it stands.
    int16_t h = Int21Create("NEW.DAT", DosAttrArchive);
    ASSERT_GE(h, 0);
    Int21Close(h);
    ASSERT_EQ(Int21Rename("FIRST.DAT", "RENAMED.DAT"), 0);
    ASSERT_EQ(Int21MakeDir("SUB"), 0);
    EXPECT_LT(Int21GetAttr("FIRST.DAT"), 0);
    EXPECT_EQ(Int21GetAttr("RENAMED.DAT"), DosAttrArchive);
    EXPECT_EQ(Int21GetAttr("SECOND.DAT"), DosAttrArchive);
    ASSERT_EQ(Int21Delete("SECOND.DAT"), 0);
    EXPECT_LT(Int21GetAttr("SECOND.DAT"), 0);
    EXPECT_EQ(host::ListingReads() - start, 1u) << "changed in place";

    // A change on the host, behind the machine's back, is seen.
    Age(HostFile("DL"));
    EXPECT_EQ(Int21GetAttr("RENAMED.DAT"), DosAttrArchive);
    WriteHostFile("DL/third.dat", "3");
    std::filesystem::remove(HostFile("DL/RENAMED.DAT"));
    EXPECT_EQ(Int21GetAttr("THIRD.DAT"), DosAttrArchive);
    EXPECT_LT(Int21GetAttr("RENAMED.DAT"), 0);
    EXPECT_GE(host::ListingReads() - start, 2u);
}

// Names of every spelling: the search yields each DOS name once, in the
// first spelling that is a visible entry, and passes over the others.
TEST_F(DosListings, ASearchYieldsEachNameOnceInItsFirstVisibleSpelling) {
    ASSERT_EQ(mkfifo(HostFile("TW01.150").c_str(), 0644), 0); // not visible
    WriteHostFile("Tw01.150", "second spelling");
    WriteHostFile("tw01.150", "third spelling");
    WriteHostFile("tw01x.1", "x");
    WriteHostFile("tw01.200", "other extension");
    WriteHostFile("tw00.150", "other prefix");
    DosFindRecord rec;
    std::vector<std::pair<std::string, uint32_t>> found;
    for (int16_t r = Int21FindFirst("TW01*.1*", DosAttrArchive, &rec); r >= 0;
         r = Int21FindNext(&rec))
        found.emplace_back(rec.name, rec.size);
    EXPECT_EQ(found,
              (std::vector<std::pair<std::string, uint32_t>>{{"TW01.150", 15}, {"TW01X.1", 1}}));
    ASSERT_EQ(Int21FindFirst("TW00.150", DosAttrArchive, &rec), 0);
    EXPECT_STREQ(rec.name, "TW00.150");
    EXPECT_LT(Int21FindNext(&rec), 0);
}

// A program the machine starts writes on its own: a listing it could have
// changed unseen (one last changed in the tick it started or later) is
// read again after it, one older than its start is kept.
TEST_F(DosListings, AfterAProgramOnlyListingsItCouldHaveChangedUnseenAreReadAgain) {
    WriteHostFile("DL/old.dat", "1");
    WriteHostFile("DL/KEEP.DAT", "2");
    WriteHostFile("TW/old.dat", "1");
    Age(HostFile("DL"));
    DosFindRecord rec;
    ASSERT_EQ(Int21FindFirst("C:\\DL\\OLD.DAT", DosAttrArchive, &rec), 0);
    ASSERT_EQ(Int21FindFirst("C:\\TW\\OLD.DAT", DosAttrArchive, &rec), 0);
    // The machine changes TW now, the program starts and writes there in
    // (most often) the same clock tick, so its modification time may stay.
    int16_t h = Int21Create("C:\\TW\\MACHINE.DAT", DosAttrArchive);
    ASSERT_GE(h, 0);
    Int21Close(h);
    host::DriveUsage before = host::LimitedDriveUsage();
    WriteHostFile("TW/program.dat", "written by the program");
    host::ChargeDriveGrowth(before);
    uint64_t start = host::ListingReads();
    EXPECT_EQ(Int21FindFirst("C:\\DL\\OLD.DAT", DosAttrArchive, &rec), 0);
    EXPECT_EQ(host::ListingReads() - start, 0u) << "DL kept";
    EXPECT_EQ(Int21FindFirst("C:\\TW\\PROGRAM.DAT", DosAttrArchive, &rec), 0);
    EXPECT_STREQ(rec.name, "PROGRAM.DAT");
    EXPECT_EQ(host::ListingReads() - start, 1u) << "TW read again";

    // A kept listing of a directory the program did change: the machine's
    // own change next (the delete of a name spelt in upper case, found
    // without the listing) does not take it as current.
    before = host::LimitedDriveUsage();
    WriteHostFile("DL/program.dat", "written by the program");
    host::ChargeDriveGrowth(before);
    ASSERT_EQ(Int21Delete("C:\\DL\\KEEP.DAT"), 0);
    EXPECT_EQ(Int21FindFirst("C:\\DL\\PROGRAM.DAT", DosAttrArchive, &rec), 0);
    EXPECT_LT(Int21FindFirst("C:\\DL\\KEEP.DAT", DosAttrArchive, &rec), 0);
}

// A listing read in the same clock tick as the directory's last change may
// miss a change made later in that tick, which leaves the modification time
// as it was: it is read again. Host changes here are stamped with the tick
// of the first read, as a second change within that tick would be.
TEST_F(DosListings, AListingReadInTheTickOfTheLastChangeIsReadAgain) {
    WriteHostFile("DL/first.dat", "1");
    const std::string dl = HostFile("DL");
    ASSERT_EQ(Int21ChangeDir("C:\\DL"), 0);
    auto stampDl = [&](const timespec& t) {
        timespec times[2] = {t, t};
        ASSERT_EQ(utimensat(AT_FDCWD, dl.c_str(), times, 0), 0);
    };
    // The first read within one tick of the coarse clock, whose time the
    // directory carries.
    timespec tick{}, after{};
    for (int attempt = 0; attempt < 100; ++attempt) {
        clock_gettime(CLOCK_REALTIME_COARSE, &tick);
        stampDl(tick);
        EXPECT_EQ(Int21GetAttr("FIRST.DAT"), DosAttrArchive);
        clock_gettime(CLOCK_REALTIME_COARSE, &after);
        if (after.tv_sec == tick.tv_sec && after.tv_nsec == tick.tv_nsec) break;
    }
    ASSERT_TRUE(after.tv_sec == tick.tv_sec && after.tv_nsec == tick.tv_nsec)
        << "no read within one tick of the coarse clock in 100 tries";
    WriteHostFile("DL/second.dat", "2");
    stampDl(tick);
    EXPECT_EQ(Int21GetAttr("SECOND.DAT"), DosAttrArchive) << "the listing was taken as current";
    // Once read outside the tick of its last change, it is kept.
    stampDl({tick.tv_sec - 60, 0});
    uint64_t start = host::ListingReads();
    EXPECT_EQ(Int21GetAttr("SECOND.DAT"), DosAttrArchive);
    EXPECT_EQ(Int21GetAttr("FIRST.DAT"), DosAttrArchive);
    EXPECT_EQ(host::ListingReads() - start, 1u);
}

} // namespace
