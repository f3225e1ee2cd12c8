// mkrelease: building release images from a directory and checking them.
#include <sys/stat.h>
#include <zlib.h>

#include <cstdio>
#include <regex>
#include <string>

#include "support/drive.h"

namespace {

using namespace reltest;

struct Ran {
    int code;
    std::string output; // standard output and standard error
};

// The code starts at -1, so it cannot pass for success before Shell has set it. A failing command
// is not an error here: the tests check code themselves.
Ran RunCommand(const std::string& command) {
    Ran r{-1, ""};
    r.code = Shell(command, &r.output);
    return r;
}

// Each test puts its release files in dir/files and finds the image at one fixed path. A test that
// expects no image therefore has to be sure that no earlier run has left one there.
class MkreleaseTest : public TempDirTest {
  protected:
    // options go into the command line unquoted, so a caller quotes any path inside them.
    Ran Make(const std::string& options = "") {
        return RunCommand(Mkrelease() + " " + options + " " + Quote(dir + "/files") + " " +
                          Quote(dir + "/TW-150.EXE"));
    }
    Ran List(const std::string& image) {
        return RunCommand(Mkrelease() + " --list " + Quote(image));
    }
    // Standard output alone.
    Ran ListOut(const std::string& image) {
        // The redirection belongs to the braces and so acts on mkrelease itself. Its messages are
        // gone before RunCommand collects the output.
        return RunCommand("{ " + Mkrelease() + " --list " + Quote(image) + " 2>/dev/null; }");
    }
    std::string Image() const { return dir + "/TW-150.EXE"; }
};

// image with the byte at offset changed.
Bytes Changed(Bytes image, size_t offset) {
    // Flipping a bit changes the byte whatever its value, where storing a constant might not. The
    // image is passed by value, so the caller's copy stays whole.
    image[offset] ^= 0x20;
    return image;
}

// The key block holds no zero, so no header or entry byte is left as it was.
void ExpectKeyBlockFull(const Bytes& image) {
    for (int32_t k = KeyBlockStart; k < KeyBlockStart + KeyBlockSize; ++k)
        ASSERT_NE(image[k], 0) << "key byte at " << k;
}

TEST_F(MkreleaseTest, BuildsTheImageLayoutFromNamesOfAnyCase) {
    relimage::Files files = SampleFiles();
    WriteFiles(dir + "/files", files);
    fs::rename(dir + "/files/TW-USA.TXT", dir + "/files/tw-usa.txt");
    fs::rename(dir + "/files/ZONE-ONE.COS", dir + "/files/Zone-One.Cos");
    // A file that is not part of the release must be passed over: the size check below leaves no
    // room for it.
    WriteFile(dir + "/files/README.TXT", std::string("not a release file"));

    Ran made = Make();
    ASSERT_EQ(made.code, 0) << made.output;
    Bytes image = ReadBytes(Image());
    // The expected layout is computed from the files in memory, not read back from the image under
    // test.
    relimage::Header h = relimage::LayoutFor(files);
    ASSERT_EQ(image.size(), static_cast<size_t>(h.total));

    // An MZ program declaring the 32,000 bytes of the executable part.
    EXPECT_EQ(image[0], 'M');
    EXPECT_EQ(image[1], 'Z');
    // Bytes 2 and 3 give the bytes used in the last 512-byte page, bytes 4 and 5 the number of
    // pages: 62 * 512 + 256 = 32,000.
    EXPECT_EQ(image[2] | image[3] << 8, 256);
    EXPECT_EQ(image[4] | image[5] << 8, 63);
    ExpectKeyBlockFull(image);
    // The verification record opens the fill, the mark 0x5A ends it at
    // offset 45,999, and all between is zero.
    EXPECT_EQ(std::string(image.begin() + RecordOffset, image.begin() + RecordOffset + 8),
              "TW-CRC32");
    for (int32_t f = RecordOffset + RecordLength; f < 45999; ++f) ASSERT_EQ(image[f], 0) << f;
    EXPECT_EQ(image[45999], 0x5A);

    // Each entry lies behind the header, scrambled with its own key byte.
    int32_t at = FirstEntryOffset;
    // Entries count from 1 and the vector from 0. They follow each other without gaps, so at moves
    // on by each file's size.
    for (int i = 1; i <= ReleaseEntryCount; ++i) {
        uint8_t key = image[EntryKeyOffset(static_cast<uint8_t>(i))];
        Bytes plain(image.begin() + at, image.begin() + at + files[i - 1].size());
        // XOR with the same key byte undoes the scrambling.
        for (uint8_t& b : plain) b ^= key;
        EXPECT_EQ(plain, files[i - 1]) << relimage::NameOf(i);
        at += static_cast<int32_t>(files[i - 1].size());
    }
    // The header is stored scrambled: its plain form does not stand in the file.
    Bytes plain = relimage::EncodeHeader(h);
    EXPECT_FALSE(std::equal(plain.begin(), plain.end(), image.begin() + HeaderOffset));
    EXPECT_EQ(relimage::PlainHeader(image), plain);

    // The record: the CRC-32 values of the plain header and of each file, as
    // zlib computes them, and its own.
    auto field = [&](int at) {
        // Fields are stored low byte first, so the loop starts at the highest. The bytes 68 00 00
        // 00 give 0x68, the 104 expected of the length field below.
        uint32_t v = 0;
        for (int n = 3; n >= 0; --n) v = v << 8 | image[RecordOffset + at + n];
        return v;
    };
    auto zcrc = [](const uint8_t* p, size_t n) {
        return static_cast<uint32_t>(crc32(0, p, static_cast<uInt>(n)));
    };
    EXPECT_EQ(field(RecordHeaderCrcField), zcrc(plain.data(), plain.size()));
    for (int i = 1; i <= ReleaseEntryCount; ++i)
        EXPECT_EQ(field(RecordEntryCrcField + 4 * (i - 1)),
                  zcrc(files[i - 1].data(), files[i - 1].size()))
            << i;
    // A check cannot cover itself: this one ends where its own field starts, and the full check
    // further down covers 100 of the record's 104 bytes.
    EXPECT_EQ(field(RecordCheckField), zcrc(&image[RecordOffset], RecordCheckField));
    EXPECT_EQ(field(RecordLengthField), 104u);
    // The program's CRC stops in front of the key block.
    EXPECT_EQ(field(RecordProgramCrcField), zcrc(image.data(), 31488));
    EXPECT_EQ(field(RecordFullCheckField), zcrc(&image[RecordOffset], 100));
    for (int32_t f = RecordOffset + RecordLength; f < FillMarkOffset; ++f)
        ASSERT_EQ(image[f], 0) << "fill byte at " << f;

    // The listing: each entry with its size, offset and CRC-32.
    Ran listed = List(Image());
    EXPECT_EQ(listed.code, 0) << listed.output;
    EXPECT_NE(listed.output.find(": valid; the verification record matches\n"), std::string::npos)
        << listed.output;
    for (int i = 1; i <= ReleaseEntryCount; ++i) {
        char crc[9];
        // Eight digits with leading zeros, and one place for the terminator.
        std::snprintf(crc, sizeof crc, "%08x", zcrc(files[i - 1].data(), files[i - 1].size()));
        // The dots in names are escaped, or they would match any character. The line breaks at
        // both ends tie the pattern to one whole row, so a longer number or extra text does not
        // pass.
        std::regex row("\\n *" + std::to_string(i) + " +" +
                       std::regex_replace(relimage::NameOf(i), std::regex("\\."), "\\.") + " +" +
                       std::to_string(h.sizes[i - 1]) + " +" + std::to_string(h.offsets[i - 1]) +
                       " +" + crc + "\\n");
        EXPECT_TRUE(std::regex_search(listed.output, row)) << i << "\n" << listed.output;
    }
}

TEST_F(MkreleaseTest, TheSameInputsGiveTheSameImage) {
    relimage::Files files = SampleFiles();
    WriteFiles(dir + "/files", files);
    ASSERT_EQ(Make().code, 0);
    Bytes first = ReadBytes(Image());
    // Without the removal, a second run that wrote nothing would still compare equal.
    fs::remove(Image());
    ASSERT_EQ(Make().code, 0);
    // Compared inside EXPECT_TRUE, so that a failure prints the message and not two whole images.
    EXPECT_TRUE(ReadBytes(Image()) == first) << "a second run gave other bytes";

    // The key block comes from the inputs: another file, other keys.
    files[5].back() ^= 1;
    WriteFiles(dir + "/files", files);
    ASSERT_EQ(Make().code, 0);
    Bytes changed = ReadBytes(Image());
    ExpectKeyBlockFull(changed);
    EXPECT_FALSE(std::equal(first.begin() + KeyBlockStart, first.begin() + ExecutablePartSize,
                            changed.begin() + KeyBlockStart));

    // Random keys when asked for: a valid image with keys of its own.
    ASSERT_EQ(Make("--random-keys").code, 0);
    Bytes random = ReadBytes(Image());
    ExpectKeyBlockFull(random);
    // Both images are made from the same files, so only the option can account for the different
    // keys.
    EXPECT_FALSE(std::equal(changed.begin() + KeyBlockStart, changed.begin() + ExecutablePartSize,
                            random.begin() + KeyBlockStart));
    EXPECT_EQ(List(Image()).code, 0);
}

TEST_F(MkreleaseTest, SourceDateEpochIsTheImagesTime) {
    WriteFiles(dir + "/files", SampleFiles());
    // The variable is set for this one command and does not reach the other tests.
    Ran made = RunCommand("SOURCE_DATE_EPOCH=719190000 " + Mkrelease() + " " +
                          Quote(dir + "/files") + " " + Quote(Image()));
    ASSERT_EQ(made.code, 0) << made.output;
    EXPECT_EQ(ModTime(Image()), 719190000);

    // Removed so that the last check shows the refused run wrote no image, rather than finding the
    // one made above.
    fs::remove(Image());
    made = RunCommand("SOURCE_DATE_EPOCH=yesterday " + Mkrelease() + " " + Quote(dir + "/files") +
                      " " + Quote(Image()));
    EXPECT_EQ(made.code, 1);
    EXPECT_NE(made.output.find("SOURCE_DATE_EPOCH"), std::string::npos) << made.output;
    EXPECT_FALSE(fs::exists(Image()));
}

TEST_F(MkreleaseTest, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"--help", "--version"}) {
        Ran ran = RunCommand("{ " + Mkrelease() + " " + option + " 2>/dev/null; }");
        EXPECT_EQ(ran.code, 0) << option;
        // option[2] is the first letter after the dashes, which tells --help from --version.
        EXPECT_NE(ran.output.find(option[2] == 'h' ? "--random-keys" : "mkrelease " TW_VERSION),
                  std::string::npos)
            << ran.output;
    }
    // An unknown option, then too few or too many arguments. Mistakes in the command line end with
    // code 2, while failures in the work itself, such as a missing file, end with 1.
    for (const char* wrong : {"--frobnicate a b", "onlyone", "--list", "--list a b"}) {
        Ran ran = RunCommand(Mkrelease() + " " + wrong);
        EXPECT_EQ(ran.code, 2) << wrong;
        EXPECT_NE(ran.output.find("--help"), std::string::npos) << ran.output;
    }
}

TEST_F(MkreleaseTest, AMissingReleaseFileIsAnError) {
    WriteFiles(dir + "/files", SampleFiles());
    fs::remove(dir + "/files/TWNET.290");
    Ran made = Make();
    EXPECT_EQ(made.code, 1);
    // The message has to name both the missing file and the directory that was searched.
    EXPECT_NE(made.output.find("TWNET.290"), std::string::npos) << made.output;
    EXPECT_NE(made.output.find(dir + "/files"), std::string::npos) << made.output;
    EXPECT_FALSE(fs::exists(Image()));
}

// An MZ program of size bytes: a 32-byte header without relocations that
// declares the whole file, then code bytes.
Bytes MzProgram(size_t size) {
    // size must be at least 32, as the header is cleared without a check. Callers that need a
    // shorter file cut a longer one with Cut.
    Bytes mz(size, 0x90);
    std::fill(mz.begin(), mz.begin() + 32, 0);
    mz[0] = 'M', mz[1] = 'Z';
    // For 2,000 bytes the remainder is 464, stored as D0 01, and the pages round up to 4: 3 * 512
    // + 464 = 2,000.
    mz[2] = size % 512 & 0xFF, mz[3] = size % 512 >> 8;
    mz[4] = static_cast<uint8_t>((size + 511) / 512),
    mz[5] = static_cast<uint8_t>((size + 511) / 512 >> 8);
    // Paragraphs are 16 bytes, so 2 of them cover the 32 bytes cleared above.
    mz[8] = 2;       // header paragraphs
    mz[0x18] = 0x1C; // relocation table
    return mz;
}

Bytes Cut(Bytes b, size_t n) {
    // The header keeps the size it declared before, which is what makes the file look cut short.
    b.resize(n);
    return b;
}

TEST_F(MkreleaseTest, AProgramInFrontEndsBeforeTheKeyBlock) {
    WriteFiles(dir + "/files", SampleFiles());
    // 31,488 bytes fill the room in front of the key block to the last byte.
    Bytes mz = MzProgram(31488);
    // With the 0x01 left in byte 3, the header now declares 33 * 512 + 273 = 17,169 bytes. That is
    // less than the file holds, so it is accepted.
    mz[2] = 0x11; // declares some other size, within the file
    mz[4] = 0x22;
    WriteFile(dir + "/prog.exe", mz);
    Ran made = Make("--program " + Quote(dir + "/prog.exe"));
    ASSERT_EQ(made.code, 0) << made.output;
    Bytes image = ReadBytes(Image());
    Bytes expected = mz;
    // Only the declared size is rewritten, to 62 * 512 + 256 = 32,000 bytes. The rest of the
    // program must arrive unchanged.
    expected[2] = 0x00, expected[3] = 0x01, expected[4] = 63, expected[5] = 0;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.begin()));
    ExpectKeyBlockFull(image);
    EXPECT_EQ(List(Image()).code, 0);
}

TEST_F(MkreleaseTest, AProgramThatCannotRunInFrontIsRefused) {
    WriteFiles(dir + "/files", SampleFiles());
    // Each program breaks one rule, and says is the part of the message that tells which. The
    // sizes sit right at the limits where there is one: 27 bytes against 28, and 31,489 against
    // 31,488.
    struct Case {
        const char* what;
        Bytes program;
        const char* says;
    } cases[] = {
        {"not an MZ program", {0xB4, 0x4C, 0xCD, 0x21}, "not an MZ program"},
        {"a COM program as long as a header", Bytes(64, 0x90), "not an MZ program"},
        {"shorter than an MZ header", Cut(MzProgram(64), 27), "fewer than the 28"},
        {"a header longer than the file",
         [] {
             Bytes b = MzProgram(200);
             // 40 paragraphs make a header of 640 bytes in a file of 200.
             b[8] = 40;
             return b;
         }(),
         "header of 640 bytes"},
        {"relocations behind the header",
         [] {
             Bytes b = MzProgram(200);
             // Two relocations of 4 bytes each from offset 0x1C end at 36, beyond the 32-byte
             // header.
             b[6] = 2;
             return b;
         }(),
         "relocation table"},
        {"cut short of what its header declares", Cut(MzProgram(2000), 1500), "cut short"},
        {"reaching into the key block", MzProgram(31489), "31488"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The blank in the name checks that the path is passed on and reported whole.
        std::string path = dir + "/prog file.exe";
        WriteFile(path, c.program);
        Ran refused = Make("--program " + Quote(path));
        EXPECT_EQ(refused.code, 1);
        EXPECT_NE(refused.output.find(c.says), std::string::npos) << refused.output;
        EXPECT_NE(refused.output.find(path), std::string::npos) << refused.output;
        EXPECT_NE(refused.output.find("--program"), std::string::npos) << refused.output;
        EXPECT_FALSE(fs::exists(Image()));
    }
    Ran missing = Make("--program " + Quote(dir + "/nowhere.exe"));
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.output.find(dir + "/nowhere.exe"), std::string::npos) << missing.output;
    // A program that declares the executable part already, as the DOS
    // build's does, is no program cut short.
    Bytes made = MzProgram(3000);
    made[2] = 0x00, made[3] = 0x01, made[4] = 63, made[5] = 0;
    WriteFile(dir + "/made.exe", made);
    EXPECT_EQ(Make("--program " + Quote(dir + "/made.exe")).code, 0);
}

TEST_F(MkreleaseTest, ListRefusesImagesThatBreakTheFormat) {
    relimage::Files files = SampleFiles();
    Bytes good = relimage::Build(relimage::DefaultStub(), files, 1);
    relimage::Header h = relimage::LayoutFor(files);
    // A fixed seed gives the same prefix, and so the same cases, in each run.
    std::mt19937 rng(2);
    Bytes prefix;
    ASSERT_TRUE(relimage::MakePrefix(relimage::DefaultStub(), rng, prefix, nullptr));
    // Builds an image around a damaged copy of the header; h itself stays as it is, so no case
    // inherits another's change. Where a case moves an offset, it alters the size to match, so
    // that the entry still ends in the same place and the entries behind it still fit.
    auto withHeader = [&](auto change) {
        relimage::Header bad = h;
        change(bad);
        return relimage::Assemble(prefix, bad, files);
    };
    struct Case {
        const char* what;
        Bytes image;
    } cases[] = {
        {"a byte appended",
         [&] {
             Bytes b = good;
             b.push_back(0);
             return b;
         }()},
        {"a byte cut", Bytes(good.begin(), good.end() - 1)},
        {"shorter than the header", Bytes(good.begin(), good.begin() + 46402)},
        {"a fill byte set",
         [&] {
             Bytes b = good;
             b[40000] = 1;
             return b;
         }()},
        {"the record zeroed, the mark behind it left",
         [&] {
             Bytes b = good;
             // The mark at 45,999 survives, which sets this case apart from the valid image
             // further down whose whole fill is zero.
             std::fill(b.begin() + RecordOffset, b.begin() + 45999, 0);
             return b;
         }()},
        {"the mark neither 0x5A nor 0", Changed(good, 45999)},
        {"no MZ program in front",
         [&] {
             Bytes b = good;
             b[0] = 'X';
             return b;
         }()},
        {"the MZ header declaring another size",
         [&] {
             Bytes b = good;
             // 62 pages declare 61 * 512 + 256 = 31,488 bytes instead of 32,000.
             b[4] = 62;
             return b;
         }()},
        {"a byte of an entry changed", Changed(good, FirstEntryOffset + 40000 + 5)},
        {"the last byte changed", Changed(good, good.size() - 1)},
        {"an entry's key byte changed", Changed(good, EntryKeyOffset(3))},
        {"a name byte of the header changed", Changed(good, HeaderOffset + 4 + 13 * 7 + 3)},
        {"the record's signature changed", Changed(good, RecordOffset + 2)},
        {"an entry's CRC in the record changed",
         Changed(good, RecordOffset + RecordEntryCrcField + 9)},
        {"the record's own check changed", Changed(good, RecordOffset + RecordCheckField)},
        {"a name changed", withHeader([](relimage::Header& x) { x.names[6] = "TW05.151"; })},
        {"a name in lower case", withHeader([](relimage::Header& x) { x.names[0] = "tw.exe"; })},
        {"entry 1 not behind the header",
         withHeader([](relimage::Header& x) { x.offsets[0] += 1, x.sizes[0] -= 1; })},
        {"an offset off the chain",
         withHeader([](relimage::Header& x) { x.offsets[4] += 1, x.sizes[4] -= 1; })},
        {"a negative size", withHeader([](relimage::Header& x) {
             // Entry 5 starts 5 bytes earlier and is 5 bytes longer, so it ends where it did and
             // the entries behind it are not disturbed.
             x.sizes[3] = -5, x.offsets[4] -= 5, x.sizes[4] += 5;
         })},
        {"the total size off", withHeader([](relimage::Header& x) { x.total += 1; })},
    };
    for (const Case& c : cases) {
        WriteFile(Image(), c.image);
        Ran listed = List(Image());
        // Code 1 is also what an unreadable path gives, so the text of the message is checked as
        // well.
        EXPECT_EQ(listed.code, 1) << c.what << "\n" << listed.output;
        EXPECT_NE(listed.output.find(Image() + " is not a valid release image: "),
                  std::string::npos)
            << c.what << "\n"
            << listed.output;
        // Nothing is listed before the verdict.
        EXPECT_EQ(ListOut(Image()).output, "") << c.what;
    }
    // The unchanged image must pass, or the refusals above would prove nothing about the changes.
    WriteFile(Image(), good);
    EXPECT_EQ(List(Image()).code, 0);
    // The mark 0, as images made before it have it.
    Bytes unmarked = good;
    // Only 0x5A and 0 are accepted here; the refused case above had 0x5A with one bit flipped,
    // 0x7A.
    unmarked[45999] = 0;
    WriteFile(Image(), unmarked);
    EXPECT_EQ(List(Image()).code, 0);

    // No verification record, the whole fill zero: valid, and said so.
    Bytes bare = good;
    // This clears everything up to the header, the mark included.
    std::fill(bare.begin() + RecordOffset, bare.begin() + HeaderOffset, 0);
    WriteFile(Image(), bare);
    Ran listed = List(Image());
    EXPECT_EQ(listed.code, 0) << listed.output;
    EXPECT_NE(listed.output.find("no verification record"), std::string::npos) << listed.output;

    // The record's first form, as earlier versions wrote it: valid, and said so.
    Bytes first = good;
    // Clears the last 12 of the record's 104 bytes. The first check covers only bytes in front of
    // its own field, so it still holds for the 92 that remain.
    std::fill(first.begin() + RecordOffset + RecordFirstLength,
              first.begin() + RecordOffset + RecordLength, 0);
    WriteFile(Image(), first);
    listed = List(Image());
    EXPECT_EQ(listed.code, 0) << listed.output;
    EXPECT_NE(listed.output.find("its first form, 92 bytes"), std::string::npos) << listed.output;

    Ran missing = List(dir + "/nowhere.exe");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.output.find(dir + "/nowhere.exe"), std::string::npos) << missing.output;
}

} // namespace
