// DOS dates and times on the virtual machine: the host modification time in
// local time, for 57h and for the search record.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "host/dos_helpers.h"
#include "platform/host/machine/machine.h"
#include "support/fixture.h"

namespace {

// Central European time with its summer rule, so that local time is neither
// UTC nor the same all year; written out, it needs no zone database.
const char Zone[] = "CET-1CEST,M3.5.0,M10.5.0/3";

class DosDates : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        const char* tz = std::getenv("TZ");
        hadZone = tz != nullptr;
        if (tz) oldZone = tz;
        setenv("TZ", Zone, 1);
        tzset();
    }
    void TearDown() override {
        if (hadZone) {
            setenv("TZ", oldZone.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
        MachineTest::TearDown();
    }
    time_t HostMtime(const std::string& rel) {
        struct stat st;
        return stat(HostFile(rel).c_str(), &st) == 0 ? st.st_mtime : -1;
    }
    static time_t Utc(int y, int mo, int d, int h, int mi, int s) {
        struct tm tm {};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        return timegm(&tm);
    }
    bool hadZone = false;
    std::string oldZone;
};

TEST_F(DosDates, TheReleaseStampListsOnTheHostAs15October1992At2300) {
    WriteHostFile("TW.EXE", "x");
    int16_t h = Int21Open("TW.EXE", DosOpenReadWrite);
    ASSERT_GE(h, 0);
    ASSERT_EQ(Int21SetFileTime(h, 0xB800, 0x194F), 0);
    uint16_t t = 0, d = 0;
    EXPECT_EQ(Int21GetFileTime(h, &t, &d), 0);
    EXPECT_EQ(t, 0xB800);
    EXPECT_EQ(d, 0x194F);
    Int21Close(h);
    EXPECT_EQ(HostMtime("TW.EXE"), Utc(1992, 10, 15, 21, 0, 0)) << "23:00 summer time";

    std::string cmd = "ls -l --time-style=full-iso " + HostFile("TW.EXE");
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[512] = {};
    ASSERT_NE(fgets(line, sizeof line, p), nullptr);
    pclose(p);
    EXPECT_NE(std::string(line).find(" 1992-10-15 23:00:00.000000000 +0200 "), std::string::npos)
        << line;

    DosFindRecord rec;
    ASSERT_EQ(Int21FindFirst("TW.EXE", 0, &rec), 0);
    EXPECT_EQ(rec.time, 0xB800);
    EXPECT_EQ(rec.date, 0x194F);
}

TEST_F(DosDates, HostTimesBecomeDosWordsInLocalTime) {
    struct Case {
        time_t utc;
        uint16_t time, date;
    } cases[] = {
        // 12:34:56 CET in winter: seconds count in twos.
        {Utc(1995, 1, 31, 11, 34, 56), 12 << 11 | 34 << 5 | 28, 15 << 9 | 1 << 5 | 31},
        {Utc(1995, 1, 31, 11, 34, 57), 12 << 11 | 34 << 5 | 28, 15 << 9 | 1 << 5 | 31},
        // New Year's Eve 1979 in UTC is 1 January 1980 00:30 local.
        {Utc(1979, 12, 31, 23, 30, 0), 0 << 11 | 30 << 5, 0 << 9 | 1 << 5 | 1},
        // Before 1980 DOS has no date: the first day it knows.
        {Utc(1975, 6, 1, 12, 0, 0), 0, 1 << 5 | 1},
        {Utc(2024, 2, 29, 22, 59, 58), 23 << 11 | 59 << 5 | 29, 44 << 9 | 2 << 5 | 29},
    };
    WriteHostFile("F.TXT", "x");
    int16_t h = Int21Open("F.TXT", DosOpenReadOnly);
    ASSERT_GE(h, 0);
    for (const Case& c : cases) {
        struct timespec ts[2] = {{0, UTIME_OMIT}, {c.utc, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, HostFile("F.TXT").c_str(), ts, 0), 0);
        uint16_t t = 0, d = 0;
        EXPECT_EQ(Int21GetFileTime(h, &t, &d), 0);
        EXPECT_EQ(t, c.time) << c.utc;
        EXPECT_EQ(d, c.date) << c.utc;
    }
    Int21Close(h);
}

TEST_F(DosDates, ANewFileGetsTheCurrentTime) {
    time_t before = time(nullptr);
    int16_t h = Int21Create("NEW.TXT", DosAttrArchive);
    ASSERT_GE(h, 0);
    Int21Close(h);
    time_t after = time(nullptr); // the close may stamp the file too
    // File times come from the kernel's coarse clock, which may lag the
    // system clock by a tick: just past a second's turn it still shows the
    // second before.
    EXPECT_GE(HostMtime("NEW.TXT"), before - 1);
    EXPECT_LE(HostMtime("NEW.TXT"), after);
}

} // namespace
