// signzip on archives made with Debian's zip: the signature it writes, the
// archive staying valid, its own check, re-signing and the archives it
// refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "release/consts.h"
#include "release/signature.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

class SignzipTool : public twtest::TempDirTest {
  protected:
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    std::string Read(const std::string& name) const { return twtest::ReadFile(Path(name)); }
    void Write(const std::string& name, const std::string& data) const {
        twtest::WriteFile(Path(name), data);
    }

    // Exit code of a command run in the test's directory.
    int Sh(const std::string& command) const {
        int status = std::system(("cd '" + dir + "' && " + command + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    int Signzip(const std::string& args) const { return Sh("'" TW_BUILD_DIR "/signzip' " + args); }
    bool UnzipTest(const std::string& name) const { return Sh("unzip -tq " + name) == 0; }

    // A file of n pseudo-random bytes, which zip cannot shrink.
    void Noise(const std::string& name, size_t n, uint32_t seed = 1) const {
        Write(name, twtest::Noise(n, seed));
    }

    // A deflated archive of a text and 50,000 bytes of noise: four chunks.
    void MakeArchive(const std::string& name) const {
        Noise("noise.bin", 50000);
        Write("read.me", std::string(3000, 'T') + "arnwick\n");
        ASSERT_EQ(Sh("zip -q -X " + name + " noise.bin read.me"), 0);
    }
};

uint16_t Le16(const std::string& a, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(a[at]) | static_cast<uint8_t>(a[at + 1])
                                                                   << 8);
}

TEST_F(SignzipTool, WritesTheSignatureOfEverythingBeforeTheCommentIntoTheLast70Bytes) {
    MakeArchive("T.ZIP");
    std::string before = Read("T.ZIP");
    ASSERT_EQ(Signzip("T.ZIP"), 0);
    std::string after = Read("T.ZIP");
    size_t size = after.size();

    // The comment is the last 70 bytes, named by the end record's length
    // field just before it; nothing before the end record has moved.
    ASSERT_GE(size, 92u);
    size_t end = size - 70 - 22;
    EXPECT_EQ(after.substr(end, 4), std::string("PK\x05\x06", 4));
    EXPECT_EQ(Le16(after, end + 20), 70);
    EXPECT_EQ(after.substr(0, end + 20), before.substr(0, end + 20));
    for (size_t o = size - 70; o < size; ++o)
        EXPECT_TRUE(after[o] >= 32 && after[o] < 127) << "comment byte " << o - (size - 70);

    // The stored length ends the tested part at the comment's first byte.
    const char* signature = after.data() + size - 70;
    EXPECT_EQ(HexToLong(signature + 5, 5) - LengthAdjustment, static_cast<int32_t>(size - 70));

    // The four lanes over that part, chunk by chunk.
    CrcLanes lanes;
    LanesStart(lanes);
    for (size_t done = 0; done < size - 70;) {
        uint16_t n = static_cast<uint16_t>(std::min<size_t>(size - 70 - done, IntegrityChunkSize));
        for (uint8_t k = 0; k < 4; ++k)
            LaneStep(lanes, k, reinterpret_cast<const uint8_t*>(after.data()) + done, n);
        done += n;
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(HexToWord(signature + 10 + 4 * k, 4), lanes.value[k]) << "lane " << k + 1;

    EXPECT_TRUE(UnzipTest("T.ZIP"));
    EXPECT_EQ(Signzip("--check T.ZIP"), 0);
    ASSERT_EQ(Sh("unzip -q -o -d out T.ZIP"), 0);
    EXPECT_EQ(Read("out/noise.bin"), Read("noise.bin"));
}

TEST_F(SignzipTool, CheckFailsOnOneChangedByteOfTheTestedPartOnly) {
    MakeArchive("T.ZIP");
    ASSERT_EQ(Signzip("T.ZIP"), 0);
    const std::string signedArchive = Read("T.ZIP");
    size_t size = signedArchive.size();
    struct Case {
        const char* where;
        size_t offset;
        int exitCode;
    };
    const Case cases[] = {
        {"first byte", 0, 1},
        {"inside the compressed data", size / 2, 1},
        {"end record signature", size - 92, 1},
        {"last tested byte", size - 71, 1},
        {"free text of the comment", size - 1, 0},
    };
    for (const Case& c : cases) {
        std::string changed = signedArchive;
        changed[c.offset] = static_cast<char>(changed[c.offset] ^ 0x20);
        Write("T.ZIP", changed);
        EXPECT_EQ(Signzip("--check T.ZIP"), c.exitCode) << c.where;
    }
}

TEST_F(SignzipTool, CheckFailsOnArchivesThatWereNeverSigned) {
    MakeArchive("T.ZIP");
    EXPECT_EQ(Signzip("--check T.ZIP"), 1);
    Write("SHORT.ZIP", "PK");
    EXPECT_EQ(Signzip("--check SHORT.ZIP"), 1);
    EXPECT_EQ(Signzip("--check MISSING.ZIP"), 1) << "an archive that cannot be read fails";
}

std::string Hex5(size_t n) {
    char text[8];
    std::snprintf(text, sizeof text, "%05zX", n);
    return text;
}

// --check says why an archive fails: no signature, one for another length,
// or content that changed after signing.
TEST_F(SignzipTool, CheckSaysWhyTheTestFails) {
    MakeArchive("T.ZIP");
    const std::string unsigned_ = Read("T.ZIP");
    ASSERT_EQ(Signzip("T.ZIP"), 0);
    const std::string signed_ = Read("T.ZIP");
    size_t sig = signed_.size() - 70;
    auto changed = [&](size_t at, const std::string& bytes) {
        std::string s = signed_;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct Case {
        std::string archive;
        std::string says;
    } cases[] = {
        {unsigned_, "its ZIP comment is 0 bytes long, not the 70 of a signature: it was never "
                    "signed (signzip ARCHIVE signs it)"},
        {"PK", "it is 2 bytes long, shorter than the 70-byte comment of a signature"},
        {signed_ + "more", "no ZIP end record ends it"},
        {changed(sig, std::string(70, 'x')),
         "its ZIP comment holds no signature (it does not begin with"},
        {changed(sig + 5, Hex5(sig - 1 + LengthAdjustment)),
         "the signature is for " + std::to_string(sig - 1) + " bytes before it, and " +
             std::to_string(sig) + " stand there"},
        {changed(100, std::string(1, static_cast<char>(signed_[100] ^ 1))),
         "the signature does not match the archive's content: it changed after it was signed"},
    };
    for (const Case& c : cases) {
        Write("T.ZIP", c.archive);
        std::string out;
        int code =
            twtest::Shell("cd '" + dir + "' && '" TW_BUILD_DIR "/signzip' --check T.ZIP", &out);
        EXPECT_EQ(code, 1) << c.says;
        EXPECT_EQ(out.rfind("T.ZIP: integrity test FAILED: ", 0), 0u) << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << out;
    }
}

TEST_F(SignzipTool, SigningAgainReplacesTheSignature) {
    MakeArchive("T.ZIP");
    ASSERT_EQ(Sh("echo 'a comment of the packer' | zip -q -z T.ZIP"), 0);
    ASSERT_EQ(Signzip("T.ZIP"), 0);
    std::string once = Read("T.ZIP");
    EXPECT_EQ(once.find("a comment of the packer"), std::string::npos);
    ASSERT_EQ(Signzip("T.ZIP"), 0);
    EXPECT_EQ(Read("T.ZIP"), once) << "signing a signed archive changes nothing";

    // A file added later: zip keeps the old comment, which no longer fits.
    Noise("late.bin", 5000, 9);
    ASSERT_EQ(Sh("zip -q -X T.ZIP late.bin"), 0);
    ASSERT_EQ(Signzip("--check T.ZIP"), 1);
    ASSERT_EQ(Signzip("T.ZIP"), 0);
    EXPECT_EQ(Signzip("--check T.ZIP"), 0);
    EXPECT_TRUE(UnzipTest("T.ZIP"));
    std::string twice = Read("T.ZIP");
    EXPECT_EQ(Le16(twice, twice.size() - 72), 70) << "one signature, the old one gone";
}

TEST_F(SignzipTool, SignsUpToTheLongestPartAFiveDigitLengthCanName) {
    // A stored archive of one file: its size grows byte for byte with the file.
    Noise("a", 1000);
    ASSERT_EQ(Sh("zip -q -0 -X PROBE.ZIP a"), 0);
    int64_t overhead = static_cast<int64_t>(Read("PROBE.ZIP").size()) - 1000;
    const int64_t longest = 0xFFFFF - LengthAdjustment;
    struct Case {
        int64_t tested;
        int exitCode;
    };
    for (Case c : {Case{longest, 0}, Case{longest + 1, 1}}) {
        SCOPED_TRACE(c.tested);
        fs::remove(Path("BIG.ZIP"));
        Noise("a", static_cast<size_t>(c.tested - overhead));
        ASSERT_EQ(Sh("zip -q -0 -X BIG.ZIP a"), 0);
        std::string unsignedArchive = Read("BIG.ZIP");
        ASSERT_EQ(static_cast<int64_t>(unsignedArchive.size()), c.tested);
        EXPECT_EQ(Signzip("BIG.ZIP"), c.exitCode);
        if (c.exitCode == 0) {
            EXPECT_EQ(Signzip("--check BIG.ZIP"), 0);
            EXPECT_EQ(std::string(Read("BIG.ZIP"), c.tested + 5, 5), "FFFFF");
        } else {
            EXPECT_EQ(Read("BIG.ZIP"), unsignedArchive) << "a refused archive stays as it was";
        }
    }
}

TEST_F(SignzipTool, RefusesWhatIsNoZipArchive) {
    struct Case {
        const char* what;
        std::string data;
    };
    const Case cases[] = {
        {"text", std::string(500, 'x')},
        {"empty", ""},
        {"end record whose comment runs past the end",
         std::string("PK\x05\x06", 4) + std::string(16, '\0') + std::string("\x10\x00", 2) + "abc"},
    };
    for (const Case& c : cases) {
        Write("X.ZIP", c.data);
        EXPECT_EQ(Signzip("X.ZIP"), 1) << c.what;
        EXPECT_EQ(Read("X.ZIP"), c.data) << c.what;
    }
    EXPECT_EQ(Signzip(""), 2) << "no archive named";
    EXPECT_EQ(Signzip("--sign X.ZIP"), 2) << "an unknown option";
}

} // namespace
