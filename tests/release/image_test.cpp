// The release image as the installer reads it: the unscrambled header and
// the extraction of release files with their fixed date and time and the
// progress gauge.
#include <map>
#include <string>

#include "installer/entry.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "release/image.h"
#include "release/run.h"
#include "screen/cells.h"
#include "support/fixture.h"
#include "support/image.h"

namespace {

using relimage::Bytes;

using DateAndTime = std::pair<uint16_t, uint16_t>;
const DateAndTime Stamp = {0x194F, 0xB800}; // 15 October 1992 23:00:00

class ReleaseTest : public MachineTest {
  protected:
    // Release files of the given sizes by entry number; the others are empty.
    static relimage::Files Files(const std::map<int, size_t>& sizes) {
        relimage::Files f;
        for (auto [i, size] : sizes) f[i - 1] = twtest::Pattern(i, size);
        return f;
    }

    // Writes image as C:\TW-150.EXE and prepares it as start-up does: opened,
    // the first 46,403 bytes read, the header unscrambled, the counters set.
    void Open(const Bytes& image) {
        WriteHostFile("TW-150.EXE", twtest::AsString(image));
        DetectAdapter();
        ReleaseHandle = DosOpen("C:\\TW-150.EXE", DosOpenReadOnly | DosShareDenyNone);
        ASSERT_GE(ReleaseHandle, 0);
        ASSERT_EQ(FarBufferRead(ReleaseHandle, 1, HeaderReadLength), HeaderReadLength);
        UnscrambleHeader();
        ReleaseImageSize = ProgressTotal = static_cast<int32_t>(image.size());
        ProgressRemaining = ProgressTotal - FirstEntryOffset;
    }

    std::string Installed(int i) { return ReadHostFile(relimage::NameOf(i)); }

    // Date and time of a file as a directory listing shows them.
    static DateAndTime DateTime(const std::string& name) {
        DosFindRecord rec;
        EXPECT_GE(Int21FindFirst(name.c_str(), DosAttrArchive | DosAttrReadOnly, &rec), 0) << name;
        return {rec.date, rec.time};
    }

    // Cells of the gauge ruler (row 15 from column 12) in inverse video.
    static int InverseCells() {
        int n = 0;
        while (n < 80 && host::VideoMemory()[(15 * 80 + 12 + n) * 2 + 1] == 112) ++n;
        return n;
    }
};

TEST_F(ReleaseTest, HeaderFieldsAfterUnscrambling) {
    relimage::Files files = Files({{1, 10}, {2, 70000}, {12, 3}, {19, 1}});
    Bytes image = relimage::Build(relimage::DefaultStub(), files, 7);
    Open(image);
    relimage::Header h = relimage::LayoutFor(files);
    EXPECT_EQ(HeaderTotalSize(), static_cast<int32_t>(image.size()));
    for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
        EXPECT_EQ(EntrySize(i), h.sizes[i - 1]) << int(i);
        EXPECT_EQ(EntryOffset(i), h.offsets[i - 1]) << int(i);
    }
    // The names stand in the plain header as well; the executable part and
    // the fill keep their stored bytes.
    EXPECT_EQ(HeaderByte(HeaderOffset + 5 + 13 * 11), 12);
    EXPECT_EQ(HeaderByte(HeaderOffset + 6 + 13 * 11), 'Z');
    for (uint16_t k = 1; k <= HeaderOffset; k += 97) ASSERT_EQ(HeaderByte(k), image[k - 1]) << k;
    EXPECT_EQ(HeaderByte(HeaderOffset), image[HeaderOffset - 1]);
    EXPECT_TRUE(HeaderValid());
}

TEST_F(ReleaseTest, EntriesOfEverySizeExtractWithTheReleaseDateAndTime) {
    const std::map<int, size_t> sizes = {{1, 0}, {2, 1}, {3, 16384}, {4, 16385}, {12, 40000}};
    relimage::Files files = Files(sizes);
    Open(relimage::Build(relimage::DefaultStub(), files, 11));
    for (auto [i, size] : sizes) {
        EXPECT_TRUE(ExtractEntry(static_cast<uint8_t>(i))) << i;
        EXPECT_EQ(Installed(i), twtest::AsString(files[i - 1])) << i;
        EXPECT_EQ(DateTime(relimage::NameOf(i)), Stamp) << i;
    }
}

TEST_F(ReleaseTest, ExistingFileIsOverwrittenAndShortened) {
    relimage::Files files = Files({{18, 100}});
    Open(relimage::Build(relimage::DefaultStub(), files, 3));
    WriteHostFile("TWHELP.TXT", std::string(5000, 'o'));
    EXPECT_TRUE(ExtractEntry(18));
    EXPECT_EQ(Installed(18), twtest::AsString(files[17]));
}

TEST_F(ReleaseTest, ReadOnlyFileStaysAndIsReportedNotWritten) {
    relimage::Files files = Files({{1, 20000}, {2, 300}});
    Bytes image = relimage::Build(relimage::DefaultStub(), files, 5);
    Open(image);
    WriteHostFile("TW.EXE", std::string("old program"));
    MakeHostFileReadOnly("TW.EXE");
    DateAndTime before = DateTime("TW.EXE");

    int32_t remaining = ProgressRemaining;
    EXPECT_FALSE(ExtractEntry(1));
    EXPECT_EQ(ProgressRemaining, remaining) << "nothing written, the gauge stays";
    EXPECT_EQ(Installed(1), "old program");
    EXPECT_EQ(DateTime("TW.EXE"), before);
    // The data were still read past; the next entry is unharmed.
    EXPECT_TRUE(ExtractEntry(2));
    EXPECT_EQ(Installed(2), twtest::AsString(files[1]));
}

TEST_F(ReleaseTest, ShortReadAndFullDiskAreReportedNotWritten) {
    relimage::Files files = Files({{1, 5000}, {19, 5000}});
    Bytes image = relimage::Build(relimage::DefaultStub(), files, 9);
    image.resize(image.size() - 10); // the release file ends early
    Open(image);
    EXPECT_FALSE(ExtractEntry(19));
    EXPECT_EQ(Installed(19), twtest::AsString(files[18]).substr(0, 4990));

    host::SetFreeLimit('C', 1000); // a write past it is cut short
    EXPECT_FALSE(ExtractEntry(1));
    EXPECT_LT(Installed(1).size(), 5000u);
}

TEST_F(ReleaseTest, GaugeFillsWithTheBytesWrittenAndEndsFull) {
    relimage::Files files;
    for (int i = 1; i <= ReleaseEntryCount; ++i) files[i - 1] = twtest::Pattern(i, 3000 * i);
    Bytes image = relimage::Build(relimage::DefaultStub(), files, 13);
    Open(image);
    uint8_t* video = host::VideoMemoryMutable();
    for (int c = 0; c < 80; ++c) video[(15 * 80 + c) * 2] = static_cast<uint8_t>('a' + c % 26);

    int32_t done = FirstEntryOffset;
    for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
        ASSERT_TRUE(ExtractEntry(i));
        done += 3000 * i;
        EXPECT_EQ(ProgressRemaining, ProgressTotal - done) << int(i);
        EXPECT_EQ(InverseCells(), static_cast<int>(int64_t(done) * 57 / ProgressTotal)) << int(i);
    }
    EXPECT_EQ(InverseCells(), 57);
    for (int c = 0; c < 80; ++c)
        EXPECT_EQ(video[(15 * 80 + c) * 2], 'a' + c % 26) << "characters stay, column " << c;
}

TEST_F(ReleaseTest, TheGaugeOfAReleaseOverTwoGigabytesStaysOnTheRuler) {
    relimage::Files files = Files({{1, 5000}});
    Open(relimage::Build(relimage::DefaultStub(), files, 17));
    std::string before(reinterpret_cast<const char*>(host::VideoMemory()), 4000);
    // As the counters stand for a header that states 0x7FFFFFF0 bytes, a
    // little over half of them written.
    ProgressTotal = 0x7FFFFFF0;
    ProgressRemaining = 0x3FFFFFF0;
    ASSERT_TRUE(ExtractEntry(1));
    EXPECT_EQ(InverseCells(), 28);
    std::string after(reinterpret_cast<const char*>(host::VideoMemory()), 4000);
    for (int n = 0; n < 4000; ++n) {
        bool filled = n / 160 == 15 && n % 2 == 1 && n % 160 / 2 >= 12 && n % 160 / 2 < 40;
        if (!filled) {
            EXPECT_EQ(after[n], before[n]) << "row " << n / 160 << " column " << n % 160 / 2;
        }
    }
}

} // namespace
