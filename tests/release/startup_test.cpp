// Start-up of the real tw-150: the command tail, the installer's own file
// and its header, the first free-space check, and a whole extraction.
#include <string>

#include "support/drive.h"

namespace {

using namespace reltest;

class StartupTest : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        files = SampleFiles();
        header = relimage::LayoutFor(files);
        std::mt19937 rng(42);
        ASSERT_TRUE(relimage::MakePrefix(relimage::DefaultStub(), rng, prefix, nullptr));
        image = relimage::Assemble(prefix, header, files);
    }
    // mkrelease --list's verdict on an image: 0 valid, 1 invalid.
    int Listed(const Bytes& b) {
        WriteFile(dir + "/listed.exe", b);
        return Shell(Mkrelease() + " --list " + Quote(dir + "/listed.exe") + " >/dev/null 2>&1");
    }
    // Drive C: as before a run: the installer's own file alone.
    void CleanUp() {
        for (const std::string& name : Names())
            if (name != "TW-150.EXE") fs::remove_all(C() + "/" + name);
    }
    // The image with its header changed, the files laid out as before.
    Bytes WithHeader(void (*change)(relimage::Header&)) const {
        relimage::Header h = header;
        change(h);
        return relimage::Assemble(prefix, h, files);
    }
    // A fatal stop at start-up: exit code 200, the message alone on the
    // screen, no file written.
    void ExpectStop(const TwRun& run, const std::string& message) {
        EXPECT_EQ(run.exitCode, 200) << run.err;
        EXPECT_NE(run.console.find(message), std::string::npos) << run.console;
        EXPECT_EQ(run.out, "") << "headless runs are quiet";
        ExpectOnlyConsoleText(run.screen, {message});
        EXPECT_EQ(Names(), std::set<std::string>{"TW-150.EXE"});
    }
    relimage::Files files;
    relimage::Header header;
    Bytes prefix, image;
};

TEST_F(StartupTest, AnyParameterIsRefusedBeforeAnythingIsDrawn) {
    PutImage(image);
    for (const char* tail : {"x", "/?", "  \t -", "\x7F"}) {
        TwRun run = Tw150({"--", tail});
        ExpectStop(run, "No parameters are applicable");
    }
    // Blanks and other control characters only separate.
    TwRun run = Tw150({"--", "   \t  "});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
}

TEST_F(StartupTest, TheOwnFileMustOpen) {
    PutImage(image);
    ExpectStop(Tw150({"--program", "C:\\NOWHERE\\TW-150.EXE"}), "Unable to open release file");
    ExpectStop(Tw150({"--program", ""}), "Unable to open release file"); // before DOS 3.0
}

TEST_F(StartupTest, AFileShorterThanTheHeaderIsEmpty) {
    for (size_t size : {size_t(0), size_t(46402)}) {
        PutImage(Bytes(image.begin(), image.begin() + size));
        ExpectStop(Tw150({}), "Release file empty");
    }
}

TEST_F(StartupTest, EveryHeaderInvariantIsChecked) {
    struct Case {
        const char* what;
        Bytes image;
    } cases[] = {
        {"a byte appended",
         [&] {
             Bytes b = image;
             b.push_back(0x55);
             return b;
         }()},
        {"a byte cut", Bytes(image.begin(), image.end() - 1)},
        {"entry 1 not right behind the header",
         WithHeader([](relimage::Header& h) { h.offsets[0] -= 1, h.sizes[0] += 1; })},
        {"a size below 0", WithHeader([](relimage::Header& h) {
             h.sizes[5] = -100, h.offsets[6] -= 100 + 300, h.sizes[6] += 100 + 300;
         })},
        {"an entry not right behind the one before",
         WithHeader([](relimage::Header& h) { h.offsets[9] += 2, h.sizes[9] -= 2; })},
        {"the last entry not ending at the total size",
         WithHeader([](relimage::Header& h) { h.sizes[18] -= 1; })},
        {"an offset moved, every size as it was",
         WithHeader([](relimage::Header& h) { h.offsets[9] += 2; })},
        {"the total-size field off, the entries ending at the end of the file",
         WithHeader([](relimage::Header& h) { h.total += 1; })},
        {"sizes that run past 2 GB", WithHeader([](relimage::Header& h) {
             h.sizes[0] = 0x7FFFFFFF, h.offsets[1] = int32_t(46402u + 0x7FFFFFFFu);
         })},
    };
    // The record holds the CRC-32 values of each wrong header, so only the
    // header checks tell. (Without a record, RecordlessImageTest.)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutImage(c.image);
        ExpectStop(Tw150({}), "Release file invalid");
        EXPECT_EQ(Listed(c.image), 1);
    }
}

// What the installer checks of the executable part and the header beyond
// their sizes and offsets in an image with a record, as mkrelease --list
// does: an MZ header that declares the executable part, the names. Without
// a record neither is checked.
TEST_F(StartupTest, TheExecutablePartAndTheNamesAreCheckedAsMkreleaseListChecksThem) {
    auto bytes = [&](Bytes b, std::initializer_list<std::pair<size_t, uint8_t>> set) {
        for (auto [at, v] : set) b[at] = v;
        return b;
    };
    struct Case {
        const char* what;
        Bytes image;
        bool valid;
    } cases[] = {
        {"no MZ program", bytes(image, {{0, 'X'}}), false},
        {"ZM in place of MZ", bytes(image, {{0, 'Z'}, {1, 'M'}}), true},
        {"the MZ header declaring 31,999 bytes", bytes(image, {{2, 0xFF}, {3, 0}}), false},
        {"the MZ header declaring 32,000 bytes otherwise", bytes(image, {{2, 0x00}, {3, 0x03}}),
         true},
        {"a name changed", WithHeader([](relimage::Header& h) { h.names[6] = "TW05.151"; }), false},
        {"a name in lower case", WithHeader([](relimage::Header& h) { h.names[0] = "tw.exe"; }),
         false},
    };
    for (const Case& c : cases)
        for (bool record : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (record ? "" : ", no record"));
            // The record made anew for the changed bytes, or none.
            Bytes b =
                relimage::Assemble(Bytes(c.image.begin(), c.image.begin() + HeaderOffset),
                                   relimage::DecodeHeader(relimage::PlainHeader(c.image)), files);
            if (!record) std::fill(b.begin() + RecordOffset, b.begin() + HeaderOffset, 0);
            PutImage(b);
            bool valid = c.valid || !record;
            EXPECT_EQ(Listed(b), valid ? 0 : 1);
            if (valid) {
                EXPECT_EQ(Tw150({}).exitCode, 0);
                CleanUp();
            } else {
                ExpectStop(Tw150({}), "Release file invalid");
            }
        }
}

// The verification record on tw-150 and mkrelease --list alike: it is absent
// only when the whole fill is zero; anything else must be a record that is
// right in every field, or the image is invalid. A record of the first form
// (92 bytes, as the images made before the executable part was covered)
// counts as far as it reaches.
TEST_F(StartupTest, TheRecordDecidesAlikeOnTheInstallerAndMkreleaseList) {
    auto zero = [](Bytes b, size_t from, size_t n) {
        std::fill(b.begin() + from, b.begin() + from + n, 0);
        return b;
    };
    auto flip = [](Bytes b, size_t at, uint8_t bits = 0x01) {
        b[at] ^= bits;
        return b;
    };
    const size_t payload = FirstEntryOffset + 10; // byte 10 of TW.EXE
    // The first form: the 104-byte record without its last 12 bytes is byte
    // for byte what mkrelease wrote before.
    const Bytes first =
        zero(image, RecordOffset + RecordFirstLength, RecordLength - RecordFirstLength);
    const Bytes bare = zero(image, RecordOffset, HeaderOffset - RecordOffset);
    enum Outcome { Invalid, InvalidOnTheTitlePage, Installs, InstallsFlipped };
    struct Case {
        const char* what;
        Bytes image;
        Outcome outcome;
    } cases[] = {
        {"the signature zeroed, a payload byte flipped",
         flip(zero(image, RecordOffset, 8), payload), Invalid},
        {"the 117 bytes from 31,891 to 32,007 zeroed", zero(image, 31891, 117), Invalid},
        {"the record's own check zeroed", zero(image, RecordOffset + RecordFullCheckField, 4),
         Invalid},
        {"the check of its first 88 bytes zeroed", zero(image, RecordOffset + RecordCheckField, 4),
         Invalid},
        {"the record's length changed", flip(image, RecordOffset + RecordLengthField), Invalid},
        {"a byte of the program part flipped", flip(image, 5000), Invalid},
        {"the last byte before the key block flipped", flip(image, ProgramCrcLength - 1), Invalid},
        {"the program part's CRC in the record zeroed",
         zero(image, RecordOffset + RecordProgramCrcField, 4), Invalid},
        {"a fill byte behind the record", flip(image, 40000), Invalid},
        {"a payload byte flipped", flip(image, payload), InvalidOnTheTitlePage},
        {"the last byte flipped", flip(image, image.size() - 1), InvalidOnTheTitlePage},
        {"the first form", first, Installs},
        {"the first form, a payload byte flipped", flip(first, payload), InvalidOnTheTitlePage},
        {"the first form, its signature zeroed", zero(first, RecordOffset, 8), Invalid},
        {"the first form, a byte of the program part flipped", flip(first, 5000), Installs},
        {"the first form, a fill byte behind it", flip(first, RecordOffset + RecordFirstLength),
         Invalid},
        {"an all-zero fill", bare, Installs},
        {"an all-zero fill, a payload byte flipped", flip(bare, payload), InstallsFlipped},
        {"an all-zero fill but its last byte", flip(bare, HeaderOffset - 1), Invalid},
        {"an all-zero fill but the mark", flip(bare, HeaderOffset - 1, FillMark), Invalid},
        {"the record zeroed, the mark behind it left", zero(image, RecordOffset, 13999), Invalid},
        {"the key bytes of entries 5 to 19 and the record zeroed",
         zero(image, EntryKeyOffset(5), 32105 - EntryKeyOffset(5)), Invalid},
        {"the mark 0, as before it was made", zero(image, HeaderOffset - 1, 1), Installs},
        {"the mark 0x5B", flip(image, HeaderOffset - 1), Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutImage(c.image);
        TwRun run = Tw150({});
        bool valid = c.outcome == Installs || c.outcome == InstallsFlipped;
        EXPECT_EQ(Listed(c.image), valid ? 0 : 1);
        if (!valid) {
            ExpectStop(run, "Release file invalid");
            // Before anything is drawn, or once the title page is up.
            EXPECT_EQ(run.console.find("*INSTALLATION*") != std::string::npos,
                      c.outcome == InvalidOnTheTitlePage)
                << run.console;
            continue;
        }
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        Bytes tw = files[0];
        if (c.outcome == InstallsFlipped) tw[10] ^= 0x01;
        EXPECT_EQ(ReadBytes(C() + "/TW.EXE"), tw);
        for (int i = 2; i <= ReleaseEntryCount; ++i)
            EXPECT_EQ(ReadBytes(C() + "/" + relimage::NameOf(i)), files[i - 1]) << i;
        CleanUp();
    }
}

TEST_F(StartupTest, APayloadThatDisagreesWithItsVerificationRecordIsInvalid) {
    // Every header check passes for each of these; only the record tells.
    const size_t entry2 = static_cast<size_t>(header.offsets[1]);
    struct Case {
        const char* what;
        size_t offset;
    } cases[] = {
        {"the first byte of entry 1", FirstEntryOffset},
        {"a byte of entry 2 in the second piece read", entry2 + 16000},
        {"the last byte of the file", image.size() - 1},
        {"the key byte of entry 7", static_cast<size_t>(EntryKeyOffset(7))},
        {"a name byte of the header", HeaderOffset + HeaderNamesField + 13 * 2 + 1},
        {"the key byte of a header name byte",
         HeaderOffset + HeaderNamesField + 13 * 5 + 2 - HeaderKeyDistance},
        {"the record's signature", RecordOffset + 7},
        {"the header's CRC in the record", RecordOffset + RecordHeaderCrcField},
        {"entry 19's CRC in the record", RecordOffset + RecordEntryCrcField + 4 * 18 + 3},
        {"the record's own check", RecordOffset + RecordCheckField + 1},
    };
    ASSERT_GT(files[1].size(), 16000u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = image;
        b[c.offset] ^= 0x01;
        PutImage(b);
        ExpectStop(Tw150({}), "Release file invalid");
    }
}

TEST_F(StartupTest, AnImageWithAZeroFillInstallsUnchecked) {
    Bytes bare = image;
    std::fill(bare.begin() + RecordOffset, bare.begin() + HeaderOffset, 0);
    bare[FirstEntryOffset + 10] ^= 0x01; // nothing tells
    PutImage(bare);
    TwRun run = Tw150({});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(BeforeSummary(run), "tw-150: warning: the release image C:\\TW-150.EXE carries no "
                                  "verification record: its files are not checked\n");
    Bytes first = files[0];
    first[10] ^= 0x01;
    EXPECT_EQ(ReadBytes(C() + "/TW.EXE"), first);
    for (int i = 2; i <= ReleaseEntryCount; ++i)
        EXPECT_EQ(ReadBytes(C() + "/" + relimage::NameOf(i)), files[i - 1]) << i;
    EXPECT_EQ(run.screen.keys, "{T:00}{W:00}{Enter:00}");
}

TEST_F(StartupTest, TheFirstSpaceCheckCountsTheOldFilesInTheStartDirectory) {
    // A release of 2,016,372 bytes needs 2,081,908 bytes free plus replaced.
    relimage::Files big = files;
    int32_t rest = 2016372 - header.total;
    big[6] = Pattern(7, big[6].size() + rest);
    Bytes image2 = relimage::Build(relimage::DefaultStub(), big, 5);
    ASSERT_EQ(image2.size(), 2016372u);
    PutImage(image2);
    WriteFile(C() + "/TW.EXE", std::string(10000, 'x'));
    WriteFile(C() + "/TW03.140", std::string(356, 'x'));
    WriteFile(C() + "/TWUTIL.EXE", std::string(50000, 'x')); // not an old program file
    const int32_t replaced = 10356;

    // 2,081,908 needed against 1,048,576 + 10,356: 2,033 - 1,034 kilobytes short.
    TwRun run = Tw150({"--free", "C=1048576"});
    EXPECT_EQ(run.exitCode, 200) << run.err;
    ExpectOnlyConsoleText(run.screen, {"Insufficient disk space, an additional 999k is required."});

    // A tie passes: the run reaches the agreement page, where Esc cancels.
    run = Tw150({"--free", "C=" + std::to_string(2081908 - replaced), "--keys", " {Esc}"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Line(run.screen, 0), "Tarnwick installation cancelled.");

    run = Tw150({"--free", "C=" + std::to_string(2081908 - replaced - 1024), "--keys", " {Esc}"});
    EXPECT_EQ(run.exitCode, 200) << run.err;
    EXPECT_EQ(Line(run.screen, 0), "Insufficient disk space, an additional 1k is required.");
}

TEST_F(StartupTest, AValidReleaseExtractsEveryFileWithItsDateAndFillsTheGauge) {
    PutImage(image);
    TwRun run = Tw150({});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (int i = 1; i <= ReleaseEntryCount; ++i) {
        std::string path = C() + "/" + relimage::NameOf(i);
        EXPECT_EQ(ReadBytes(path), files[i - 1]) << relimage::NameOf(i);
        EXPECT_EQ(ModTime(path), ReleaseTime()) << relimage::NameOf(i);
    }
    ASSERT_TRUE(run.screen.valid);
    for (int c = 12; c < 12 + 57; ++c) EXPECT_EQ(run.screen.Attr(15, c), 112) << "column " << c;
    EXPECT_NE(run.screen.Attr(15, 69), 112);
    EXPECT_EQ(run.screen.keys, "{T:00}{W:00}{Enter:00}");
}

TEST_F(StartupTest, AReadOnlyInstallerFileInstalls) {
    PutImage(image);
    chmod((C() + "/TW-150.EXE").c_str(), 0444);
    TwRun run = Tw150({});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (int i = 1; i <= ReleaseEntryCount; ++i)
        EXPECT_EQ(ReadBytes(C() + "/" + relimage::NameOf(i)), files[i - 1]) << i;
    EXPECT_EQ(ReadBytes(C() + "/TW-150.EXE"), image) << "a read-only file is not deleted";
}

} // namespace
