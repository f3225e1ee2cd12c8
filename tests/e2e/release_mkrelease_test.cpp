// mkrelease: building release images from a directory and checking them.
#include <regex>
#include <string>

#include "e2e/release_support.h"

namespace {

using namespace reltest;

struct Ran {
    int code;
    std::string output; // standard output and standard error
};

Ran RunCommand(const std::string& command) {
    Ran r{-1, ""};
    r.code = Shell(command, &r.output);
    return r;
}

class MkreleaseTest : public TempDirTest {
  protected:
    Ran Make(const std::string& options = "") {
        return RunCommand(Mkrelease() + " " + options + " " + Quote(dir + "/files") + " " +
                          Quote(dir + "/TW-150.EXE"));
    }
    Ran List(const std::string& image) {
        return RunCommand(Mkrelease() + " --list " + Quote(image));
    }
    std::string Image() const { return dir + "/TW-150.EXE"; }
};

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
    WriteFile(dir + "/files/README.TXT", std::string("not a release file"));

    Ran made = Make();
    ASSERT_EQ(made.code, 0) << made.output;
    Bytes image = ReadBytes(Image());
    relimage::Header h = relimage::LayoutFor(files);
    ASSERT_EQ(image.size(), static_cast<size_t>(h.total));

    // An MZ program declaring the 32,000 bytes of the executable part.
    EXPECT_EQ(image[0], 'M');
    EXPECT_EQ(image[1], 'Z');
    EXPECT_EQ(image[2] | image[3] << 8, 256);
    EXPECT_EQ(image[4] | image[5] << 8, 63);
    ExpectKeyBlockFull(image);
    for (int32_t f = ExecutablePartSize; f < HeaderOffset; ++f) ASSERT_EQ(image[f], 0) << f;

    // Each entry lies behind the header, scrambled with its own key byte.
    int32_t at = FirstEntryOffset;
    for (int i = 1; i <= ReleaseEntryCount; ++i) {
        uint8_t key = image[EntryKeyOffset(static_cast<uint8_t>(i))];
        Bytes plain(image.begin() + at, image.begin() + at + files[i - 1].size());
        for (uint8_t& b : plain) b ^= key;
        EXPECT_EQ(plain, files[i - 1]) << relimage::NameOf(i);
        at += static_cast<int32_t>(files[i - 1].size());
    }
    // The header is stored scrambled: its plain form does not stand in the file.
    Bytes plain = relimage::EncodeHeader(h);
    EXPECT_FALSE(std::equal(plain.begin(), plain.end(), image.begin() + HeaderOffset));
    EXPECT_EQ(relimage::PlainHeader(image), plain);

    Ran listed = List(Image());
    EXPECT_EQ(listed.code, 0) << listed.output;
    EXPECT_NE(listed.output.find(": valid\n"), std::string::npos);
    for (int i : {1, 12, 19}) {
        std::regex row(std::to_string(i) + " +" +
                       std::regex_replace(relimage::NameOf(i), std::regex("\\."), "\\.") + " +" +
                       std::to_string(h.sizes[i - 1]) + " +" + std::to_string(h.offsets[i - 1]) +
                       "\\n");
        EXPECT_TRUE(std::regex_search(listed.output, row)) << i << "\n" << listed.output;
    }
}

TEST_F(MkreleaseTest, AMissingReleaseFileIsAnError) {
    WriteFiles(dir + "/files", SampleFiles());
    fs::remove(dir + "/files/TWNET.290");
    Ran made = Make();
    EXPECT_EQ(made.code, 1);
    EXPECT_NE(made.output.find("TWNET.290"), std::string::npos) << made.output;
    EXPECT_FALSE(fs::exists(Image()));
}

TEST_F(MkreleaseTest, AProgramInFrontEndsBeforeTheKeyBlock) {
    WriteFiles(dir + "/files", SampleFiles());
    Bytes mz(31488, 0x90);
    mz[0] = 'M';
    mz[1] = 'Z';
    mz[2] = 0x11; // declares some other size
    mz[4] = 0x22;
    mz[8] = 0x20;
    WriteFile(dir + "/prog.exe", mz);
    Ran made = Make("--program " + Quote(dir + "/prog.exe"));
    ASSERT_EQ(made.code, 0) << made.output;
    Bytes image = ReadBytes(Image());
    Bytes expected = mz;
    expected[2] = 0x00, expected[3] = 0x01, expected[4] = 63, expected[5] = 0;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), image.begin()));
    ExpectKeyBlockFull(image);
    EXPECT_EQ(List(Image()).code, 0);

    Bytes com = {0xB4, 0x4C, 0xCD, 0x21}; // not an MZ program: put in front as it is
    WriteFile(dir + "/prog.com", com);
    ASSERT_EQ(Make("--program " + Quote(dir + "/prog.com")).code, 0);
    image = ReadBytes(Image());
    EXPECT_TRUE(std::equal(com.begin(), com.end(), image.begin()));
    EXPECT_EQ(image[4], 0);

    mz.push_back(0x90);
    WriteFile(dir + "/long.exe", mz);
    fs::remove(Image());
    Ran refused = Make("--program " + Quote(dir + "/long.exe"));
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.output.find("31488"), std::string::npos) << refused.output;
    EXPECT_FALSE(fs::exists(Image()));
}

TEST_F(MkreleaseTest, ListRefusesImagesThatBreakTheFormat) {
    relimage::Files files = SampleFiles();
    Bytes good = relimage::Build(relimage::DefaultStub(), files, 1);
    relimage::Header h = relimage::LayoutFor(files);
    std::mt19937 rng(2);
    Bytes prefix;
    ASSERT_TRUE(relimage::MakePrefix(relimage::DefaultStub(), rng, prefix, nullptr));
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
        {"a name changed", withHeader([](relimage::Header& x) { x.names[6] = "TW05.151"; })},
        {"a name in lower case", withHeader([](relimage::Header& x) { x.names[0] = "tw.exe"; })},
        {"entry 1 not behind the header",
         withHeader([](relimage::Header& x) { x.offsets[0] += 1, x.sizes[0] -= 1; })},
        {"an offset off the chain",
         withHeader([](relimage::Header& x) { x.offsets[4] += 1, x.sizes[4] -= 1; })},
        {"a negative size", withHeader([](relimage::Header& x) {
             x.sizes[3] = -5, x.offsets[4] -= 5, x.sizes[4] += 5;
         })},
        {"the total size off", withHeader([](relimage::Header& x) { x.total += 1; })},
    };
    for (const Case& c : cases) {
        WriteFile(Image(), c.image);
        Ran listed = List(Image());
        EXPECT_EQ(listed.code, 1) << c.what << "\n" << listed.output;
        EXPECT_NE(listed.output.find("invalid"), std::string::npos) << c.what;
    }
    WriteFile(Image(), good);
    EXPECT_EQ(List(Image()).code, 0);
}

} // namespace
