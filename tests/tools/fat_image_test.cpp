// scripts/make-fat-image.sh: a FAT image that mtools lists with the release
// in \DL, byte for byte; a 1.44 MB floppy when the release and its
// installation fit on one, else a hard disk with one partition at sector 63.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/release.h"

namespace {

namespace fs = std::filesystem;
using twtest::Quote;
using twtest::ReadFile;
using twtest::Shell;

class FatImage : public twtest::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        if (Shell("command -v mformat && command -v mcopy && command -v mdir") != 0)
            GTEST_SKIP() << "mtools is not installed (scripts/deps.sh installs it)";
        ASSERT_EQ(twrel::BuildRelease(dir + "/files", dir + "/rel/TW-150.EXE"), "");
        twtest::WriteFile(dir + "/rel/TW-150.ZIP", "PK archive");
    }
    int Make(const std::string& args, std::string* out) const {
        return Shell(Quote(TW_SOURCE_DIR "/scripts/make-fat-image.sh") + " " + args, out);
    }
    // A file of the image as mtools reads it back ("" when it cannot).
    static std::string Back(const std::string& target, const std::string& path) {
        std::string data;
        int rc = Shell("MTOOLS_SKIP_CHECK=1 mtype -i " + Quote(target) + " " + Quote(path) +
                           " 2>/dev/null",
                       &data);
        return rc == 0 ? data : "";
    }
    static uint32_t Le32(const std::string& s, size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
        return v;
    }
};

TEST_F(FatImage, ASmallReleaseGoesOnAFloppy) {
    std::string img = dir + "/tw.img", out;
    ASSERT_EQ(Make(Quote(img) + " " + Quote(dir + "/rel"), &out), 0) << out;
    EXPECT_NE(out.find("a 1.44 MB floppy"), std::string::npos) << out;
    EXPECT_EQ(fs::file_size(img), 1474560u);
    std::string listing;
    ASSERT_EQ(Shell("MTOOLS_SKIP_CHECK=1 mdir -b -i " + Quote(img) + " ::/DL", &listing), 0);
    EXPECT_EQ(listing, "::/DL/TW-150.EXE\n::/DL/TW-150.ZIP\n");
    EXPECT_EQ(Back(img, "::/DL/TW-150.EXE"), ReadFile(dir + "/rel/TW-150.EXE"));
    EXPECT_EQ(Back(img, "::/DL/TW-150.ZIP"), "PK archive");
}

TEST_F(FatImage, ABigReleaseOrHardDiskGoesOnAPartition) {
    // 700 KB more: the release and its installation no longer fit a floppy.
    twtest::WriteFile(dir + "/big/TW-150.EXE", ReadFile(dir + "/rel/TW-150.EXE"));
    twtest::WriteFile(dir + "/big/EXTRA.BIN", twtest::Noise(700000, 7));
    struct Case {
        std::string args, release;
    } cases[] = {
        {Quote(dir + "/big"), dir + "/big"},
        {"--hard-disk " + Quote(dir + "/rel/TW-150.EXE"), dir + "/rel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::string img = dir + "/hd.img", out;
        ASSERT_EQ(Make(Quote(img) + " " + c.args, &out), 0) << out;
        EXPECT_NE(out.find("a hard disk of"), std::string::npos) << out;
        // Whole cylinders of 16 x 63 sectors; the MBR's one active
        // partition from sector 63 to the end, of a FAT type.
        uintmax_t size = fs::file_size(img);
        EXPECT_EQ(size % (16 * 63 * 512), 0u);
        EXPECT_GE(size, 8u * 1024 * 1024);
        std::string mbr = ReadFile(img).substr(0, 512);
        EXPECT_EQ(static_cast<uint8_t>(mbr[446]), 0x80);
        uint8_t type = static_cast<uint8_t>(mbr[450]);
        EXPECT_TRUE(type == 0x01 || type == 0x04 || type == 0x06) << int(type);
        EXPECT_EQ(Le32(mbr, 454), 63u);
        EXPECT_EQ(Le32(mbr, 458), size / 512 - 63);
        EXPECT_EQ(mbr.substr(510), "\x55\xAA");
        std::string part = img + "@@32256";
        for (const auto& e : fs::directory_iterator(c.release))
            EXPECT_EQ(Back(part, "::/DL/" + e.path().filename().string()), ReadFile(e.path()))
                << e.path();
        fs::remove(img);
    }
}

TEST_F(FatImage, RefusesAReleaseWithoutTheInstallerOrWithNamesDosCannotHold) {
    std::string out;
    twtest::WriteFile(dir + "/none/README.TXT", "x");
    EXPECT_EQ(Make(Quote(dir + "/a.img") + " " + Quote(dir + "/none"), &out), 1);
    EXPECT_NE(out.find("holds no TW-150.EXE"), std::string::npos) << out;
    twtest::WriteFile(dir + "/rel/release-notes.txt", "x");
    EXPECT_EQ(Make(Quote(dir + "/a.img") + " " + Quote(dir + "/rel"), &out), 1);
    EXPECT_NE(out.find("release-notes.txt: no DOS name (8.3)"), std::string::npos) << out;
    EXPECT_EQ(Make(Quote(dir + "/a.img"), &out), 2);
    EXPECT_FALSE(fs::exists(dir + "/a.img"));
}

} // namespace
