// Free space on the virtual machine (36h): the host's, never more than DOS
// can report, or the room a run was given, less the net growth of what its
// files hold since.
#include <sys/statvfs.h>

#include <filesystem>

#include "host/dos_helpers.h"
#include "platform/host/machine/machine.h"
#include "support/fixture.h"

namespace {

using DosSpace = MachineTest;

uint64_t Bytes(const DosFreeSpace& fs) {
    return uint64_t(fs.sectorsPerCluster) * fs.bytesPerSector * fs.freeClusters;
}

DosFreeSpace Query(uint8_t drive = 0) {
    DosFreeSpace fs{};
    Int21FreeSpace(drive, &fs);
    return fs;
}

TEST_F(DosSpace, TheRoomGivenIsReportedExactlyWhereDosCanSayIt) {
    struct Case {
        uint64_t limit;
        uint64_t reported;
    } cases[] = {
        {2081908, 2081908}, // 2^2 x 263 x 1979
        {0, 0},
        {1, 1},
        {1000001, 1000001}, // 101 x 9901
        {65536, 65536},
        {2147450880, 2147450880}, // 64 x 512 x 65,535: the most DOS tells
        // No three 16-bit factors make these; the next figure below is told.
        {2081907, 2081906},       // 3^2 x 231,323 -> 2 x 19 x 54,787
        {1000003, 1000001},       // a prime, and 2 x 3 x 166,667 -> 101 x 9901
        {65537, 65536},           // a prime
        {131074, 131073},         // 2 x 65,537 -> 3 x 43,691
        {2147450881, 2147450880}, // beyond what DOS can tell
        {uint64_t(1) << 40, 2147450880},
    };
    for (const Case& c : cases) {
        host::SetFreeLimit('C', c.limit);
        DosFreeSpace fs = Query();
        EXPECT_EQ(Bytes(fs), c.reported) << c.limit;
        EXPECT_GE(fs.totalClusters, fs.freeClusters) << c.limit;
        EXPECT_EQ(Bytes(Query(3)), c.reported) << "drive 3 is C:";
    }
}

// As on a disk: writes past the end of a file take room and stop where it
// ends; overwriting takes none; truncating and deleting give bytes back,
// also bytes of files that were there before the limit was given.
TEST_F(DosSpace, TheRoomIsTheLimitLessTheNetGrowthOfTheFiles) {
    WriteHostFile("OLD.DAT", std::string(4000, 'o'));
    host::SetFreeLimit('C', 10000);
    int16_t h = Int21Create("BIG.DAT", DosAttrArchive);
    ASSERT_GE(h, 0);
    std::string block(8000, 'x');
    EXPECT_EQ(Int21Write(h, block.data(), 3000), 3000);
    EXPECT_EQ(Bytes(Query()), 7000u);
    EXPECT_EQ(Int21Write(h, block.data(), 8000), 7000) << "cut short as on a full disk";
    EXPECT_EQ(Bytes(Query()), 0u);
    EXPECT_EQ(Int21Write(h, block.data(), 1), 0);
    ASSERT_EQ(Int21Seek(h, 0, 0), 0);
    EXPECT_EQ(Int21Write(h, block.data(), 5000), 5000) << "over bytes the file holds";
    ASSERT_EQ(Int21Seek(h, 4000, 0), 4000);
    EXPECT_EQ(Int21Write(h, block.data(), 0), 0) << "the length set to the file pointer";
    EXPECT_EQ(Bytes(Query()), 6000u);
    ASSERT_EQ(Int21Seek(h, 9000, 0), 9000);
    EXPECT_EQ(Int21Write(h, block.data(), 2000), 1000) << "the gap behind the end takes room too";
    EXPECT_EQ(Bytes(Query()), 0u);
    Int21Close(h);
    EXPECT_EQ(ReadHostFile("BIG.DAT").size(), 10000u);
    h = Int21Create("BIG.DAT", DosAttrArchive);
    EXPECT_EQ(Bytes(Query()), 10000u) << "made again: truncated";
    Int21Close(h);
    EXPECT_EQ(Int21Delete("OLD.DAT"), 0);
    EXPECT_EQ(Bytes(Query()), 14000u) << "a file from before the limit";

    // A program that writes host files itself: its net growth is charged
    // afterwards, its own DOS writes only once, its deletes give room back.
    WriteHostFile("GONE.DAT", std::string(1000, 'g')); // behind the machine's back
    host::DriveUsage before = host::LimitedDriveUsage();
    h = Int21Create("LOG.DAT", DosAttrArchive);
    EXPECT_EQ(Int21Write(h, block.data(), 500), 500);
    Int21Close(h);
    WriteHostFile("NEW.DAT", std::string(3000, 'n'));
    std::filesystem::remove(HostFile("GONE.DAT"));
    host::ChargeDriveGrowth(before);
    EXPECT_EQ(Bytes(Query()), 14000u - 500 - 3000 + 1000);
    EXPECT_EQ(host::DriveGrowth('C'), -4000 + 500 + 3000 - 1000);
    WriteHostFile("HUGE.DAT", std::string(20000, 'h'));
    before = host::LimitedDriveUsage();
    std::filesystem::resize_file(HostFile("HUGE.DAT"), 40000);
    host::ChargeDriveGrowth(before);
    EXPECT_EQ(host::DriveOverdraft('C'), 40000 - 14000 + 500 + 3000 - 1000 - 20000)
        << "filled past its room";
    EXPECT_EQ(Bytes(Query()), 0u);
}

// A drive of clusters, as a FAT disk: the query tells the cluster size and
// the whole clusters free; each file takes whole clusters of the room, a
// new directory one, and a full disk stops a write at the last cluster.
TEST_F(DosSpace, OnADriveOfClustersFilesTakeWholeClusters) {
    WriteHostFile("OLD.DAT", std::string(5000, 'o'));
    host::SetClusterSize('C', 4096);
    host::SetFreeLimit('C', 5 * 4096 + 100);
    DosFreeSpace fs = Query();
    EXPECT_EQ(uint32_t(fs.sectorsPerCluster) * fs.bytesPerSector, 4096u);
    EXPECT_EQ(fs.freeClusters, 5u);
    int16_t h = Int21Create("A.DAT", DosAttrArchive);
    ASSERT_GE(h, 0);
    std::string block(20000, 'x');
    EXPECT_EQ(Int21Write(h, block.data(), 1), 1);
    EXPECT_EQ(Query().freeClusters, 4u) << "one byte takes a cluster";
    EXPECT_EQ(Int21Write(h, block.data(), 4095), 4095);
    EXPECT_EQ(Query().freeClusters, 4u) << "the rest of that cluster takes none";
    ASSERT_EQ(Int21MakeDir("SUB"), 0);
    EXPECT_EQ(Query().freeClusters, 3u) << "a directory takes one";
    EXPECT_EQ(Int21Write(h, block.data(), 20000), 3 * 4096) << "cut at the last whole cluster";
    EXPECT_EQ(Query().freeClusters, 0u);
    EXPECT_EQ(Int21MakeDir("FULL"), -DosErrAccessDenied);
    Int21Close(h);
    EXPECT_EQ(Int21Delete("OLD.DAT"), 0);
    EXPECT_EQ(Query().freeClusters, 2u) << "5,000 bytes held two clusters";
    h = Int21Create("A.DAT", DosAttrArchive);
    Int21Close(h);
    EXPECT_EQ(Query().freeClusters, 6u) << "truncated: its four clusters back";
    EXPECT_EQ(host::DriveOverdraft('C'), 0);

    // A program that writes host files itself is charged in clusters, and
    // past the room it leaves an overdraft.
    host::DriveUsage before = host::LimitedDriveUsage();
    WriteHostFile("HOST.DAT", std::string(10, 'h'));
    std::filesystem::create_directory(HostFile("HOSTDIR"));
    host::ChargeDriveGrowth(before);
    EXPECT_EQ(Query().freeClusters, 4u);
    before = host::LimitedDriveUsage();
    WriteHostFile("HUGE.DAT", std::string(7 * 4096, 'h'));
    host::ChargeDriveGrowth(before);
    EXPECT_EQ(host::DriveOverdraft('C'), 3 * 4096 - 100);
    EXPECT_EQ(Query().freeClusters, 0u);
}

TEST_F(DosSpace, TheRoomOfOneDriveIsItsOwn) {
    std::string d = root + "/DDRIVE";
    ASSERT_EQ(Int21MakeDir("DDRIVE"), 0);
    ASSERT_TRUE(host::MapDrive('D', d, nullptr));
    host::SetFreeLimit('C', 5000);
    host::SetFreeLimit('D', 100);
    int16_t h = Int21Create("D:\\F.DAT", DosAttrArchive);
    std::string block(200, 'x');
    EXPECT_EQ(Int21Write(h, block.data(), 200), 100);
    Int21Close(h);
    EXPECT_EQ(Bytes(Query(3)), 5000u);
    EXPECT_EQ(Bytes(Query(4)), 0u);
}

TEST_F(DosSpace, WithoutALimitTheHostsFreeSpaceIsToldUpToTheDosMaximum) {
    struct statvfs vfs;
    ASSERT_EQ(statvfs(root.c_str(), &vfs), 0);
    uint64_t host = uint64_t(vfs.f_bavail) * vfs.f_frsize;
    uint64_t expect = host > 2147450880u ? 2147450880u : host;
    DosFreeSpace fs = Query();
    // The host may change a little between the two looks; DOS figures are
    // exact for clusters of 512-byte sectors, which a host block count is.
    EXPECT_LE(Bytes(fs), 2147450880u);
    EXPECT_NEAR(double(Bytes(fs)), double(expect), 64.0 * 1024 * 1024);
    EXPECT_EQ(fs.bytesPerSector, 512);
    EXPECT_GE(fs.totalClusters, fs.freeClusters);
}

TEST_F(DosSpace, AnUnmappedDriveIsInvalid) {
    for (uint8_t drive : {uint8_t(1), uint8_t(2), uint8_t(17), uint8_t(27), uint8_t(200)}) {
        DosFreeSpace fs = Query(drive);
        EXPECT_EQ(fs.sectorsPerCluster, 0xFFFF) << +drive;
    }
}

} // namespace
