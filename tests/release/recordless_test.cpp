// Images without a verification record (a fill of zeros alone) on the real
// tw-150 and mkrelease --list, against a reading of the image written here
// from the format's own rules alone: the installer reads the header through
// its key bytes, refuses the image only when the total size differs from the
// file's or an entry would take a read outside the file (a negative size, an
// offset outside it), and otherwise writes each entry's bytes, as the header
// places them, under its release name, whatever the names in the header and
// the executable part say.
#include <cstring>
#include <string>

#include "support/drive.h"

namespace {

using namespace reltest;

// The reading of the format, independent of the installer's code: the
// verdict ("" installs, otherwise the message) and the files it writes.
struct Reading {
    std::string stop;
    std::vector<Bytes> files; // entry order
};

int32_t Long(const Bytes& b, size_t at) {
    return static_cast<int32_t>(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 |
                                uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

Reading Read(const Bytes& image) {
    Reading r;
    if (image.size() < 46403) {
        r.stop = "Release file empty";
        return r;
    }
    // Header byte f stored XOR the file byte 14,512 before it; entry i XOR
    // the byte at 31,891 + 5 i.
    Bytes plain(403);
    for (size_t f = 0; f < 403; ++f) plain[f] = image[46000 + f] ^ image[46000 + f - 14512];
    const int64_t size = static_cast<int64_t>(image.size());
    bool inside = Long(plain, 0) == size;
    for (int i = 1; i <= 19; ++i) {
        int64_t length = Long(plain, 251 + 4 * (i - 1)), at = Long(plain, 327 + 4 * (i - 1));
        inside = inside && length >= 0 && at >= 0 && at + length <= size;
    }
    if (!inside) {
        r.stop = "Release file invalid";
        return r;
    }
    for (int i = 1; i <= 19; ++i) {
        int32_t length = Long(plain, 251 + 4 * (i - 1)), at = Long(plain, 327 + 4 * (i - 1));
        Bytes f(image.begin() + at, image.begin() + at + length);
        for (uint8_t& c : f) c ^= image[31891 + 5 * i];
        r.files.push_back(f);
    }
    return r;
}

class RecordlessImageTest : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        files = SampleFiles();
        header = relimage::LayoutFor(files);
        std::mt19937 rng(24);
        ASSERT_TRUE(relimage::MakePrefix(relimage::DefaultStub(), rng, prefix, nullptr));
    }
    // The files laid out as before under the header changed, the fill zero.
    Bytes Bare(void (*change)(relimage::Header&) = nullptr) const {
        relimage::Header h = header;
        if (change) change(h);
        Bytes b = relimage::Assemble(prefix, h, files);
        std::fill(b.begin() + RecordOffset, b.begin() + HeaderOffset, 0);
        return b;
    }
    void CleanDrive() {
        fs::remove_all(C());
        fs::create_directories(C());
    }
    relimage::Files files;
    relimage::Header header;
    Bytes prefix;
};

using H = relimage::Header;

TEST_F(RecordlessImageTest, InstallsAsTheFormatAloneDescribesIt) {
    auto set = [](Bytes b, std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
        for (auto [at, v] : bytes) b[at] = v;
        return b;
    };
    const Bytes bare = Bare();
    struct Case {
        const char* what;
        Bytes image;
    } cases[] = {
        {"as made", bare},
        {"a payload byte flipped", set(bare, {{FirstEntryOffset + 10, 0x33}})},
        {"a byte appended",
         [&] {
             Bytes b = bare;
             b.push_back(7);
             return b;
         }()},
        {"a byte cut", Bytes(bare.begin(), bare.end() - 1)},
        {"shorter than the header", Bytes(bare.begin(), bare.begin() + 46402)},
        {"no MZ program in front", set(bare, {{0, 'X'}, {1, 'Y'}})},
        {"the MZ header declaring 31,999 bytes", set(bare, {{2, 0xFF}, {3, 0}})},
        {"a name changed", Bare([](H& h) { h.names[6] = "TW05.151"; })},
        {"a name in lower case", Bare([](H& h) { h.names[0] = "tw.exe"; })},
        {"every name empty", Bare([](H& h) {
             for (std::string& n : h.names) n.clear();
         })},
        {"entry 1 not right behind the header",
         Bare([](H& h) { h.offsets[0] -= 1, h.sizes[0] += 1; })},
        {"an entry off the chain", Bare([](H& h) { h.offsets[9] += 2, h.sizes[9] -= 2; })},
        {"an offset moved, the sizes as they were", Bare([](H& h) { h.offsets[9] += 2; })},
        {"two entries on the same bytes", Bare([](H& h) { h.offsets[3] = h.offsets[2]; })},
        {"an entry in the executable part", Bare([](H& h) { h.offsets[4] = 0, h.sizes[4] = 512; })},
        {"the last entry short of the end", Bare([](H& h) { h.sizes[18] -= 1; })},
        {"an empty entry at the end of the file",
         Bare([](H& h) { h.offsets[3] = h.total, h.sizes[3] = 0; })},
        {"the total-size field off", Bare([](H& h) { h.total += 1; })},
        {"the total-size field and the file a byte shorter",
         [&] {
             Bytes b = Bare([](H& h) { h.total -= 1; });
             b.pop_back();
             return b;
         }()},
        {"the last entry running a byte past the end", Bare([](H& h) { h.offsets[18] += 1; })},
        {"an empty entry behind the end of the file",
         Bare([](H& h) { h.offsets[3] = h.total + 1, h.sizes[3] = 0; })},
        {"a negative size", Bare([](H& h) { h.sizes[5] = -1; })},
        {"a negative offset", Bare([](H& h) { h.offsets[7] = -4, h.sizes[7] = 0; })},
        {"a size of 2 GB", Bare([](H& h) { h.sizes[0] = 0x7FFFFFFF; })},
        {"an offset past 2 GB with a size that wraps it back",
         Bare([](H& h) { h.offsets[1] = 0x7FFFFF00, h.sizes[1] = 0x7FFFFFFF; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reading want = Read(c.image);
        CleanDrive();
        PutImage(c.image);
        TwRun run = Tw150({});
        WriteFile(dir + "/listed.exe", c.image);
        int listed =
            Shell(Mkrelease() + " --list " + Quote(dir + "/listed.exe") + " >/dev/null 2>&1");
        if (!want.stop.empty()) {
            EXPECT_EQ(run.exitCode, 200) << run.err;
            EXPECT_NE(run.console.find(want.stop), std::string::npos) << run.console;
            EXPECT_EQ(Names(), std::set<std::string>{"TW-150.EXE"});
            EXPECT_EQ(listed, 1);
            continue;
        }
        EXPECT_EQ(run.exitCode, 0) << run.console << run.err;
        if (run.exitCode != 0) continue;
        EXPECT_EQ(listed, 0);
        for (int i = 1; i <= ReleaseEntryCount; ++i)
            EXPECT_EQ(ReadBytes(C() + "/" + relimage::NameOf(i)), want.files[i - 1])
                << relimage::NameOf(i);
        // Said once, on standard error.
        EXPECT_EQ(BeforeSummary(run),
                  "tw-150: warning: the release image C:\\TW-150.EXE carries no "
                  "verification record: its files are not checked\n");
    }
}

} // namespace
