// Runs of zeros over the key bytes of the entries and the verification
// record, as a damaged copy or a careless patch leaves them: each run starts
// at one of the entries' key bytes (offsets 31,896 to 31,986) and ends at
// 32,104 (the first byte behind the record), 32,105 or one of a dozen points
// up to 45,998, the byte in front of the fill's mark. Every such image must
// be refused as damaged: none may install, least of all with wrong bytes.
// The installer runs in this process on an image of the demo release's
// sizes. The suite runs a sample; TW_ZERO_RUN_SWEEP=full (scripts/
// zero-run-sweep.sh) runs every start against every end.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "installer/entry.h"
#include "platform/host/console/keyscript.h"
#include "platform/host/machine/machine.h"
#include "support/fixture.h"
#include "support/image.h"

namespace {

using relimage::Bytes;

// The sizes of the demo release's files, in entry order.
relimage::Files DemoSizedFiles() {
    static const size_t sizes[ReleaseEntryCount] = {663, 106, 45,  48,  50,  47,  47,  365, 67, 489,
                                                    88,  128, 251, 236, 215, 382, 351, 307, 68};
    relimage::Files f;
    for (int i = 1; i <= ReleaseEntryCount; ++i) f[i - 1] = twtest::Pattern(i, sizes[i - 1]);
    return f;
}

class ZeroRunSweep : public MachineTest {
  protected:
    // A fresh machine with the image as C:\TW-150.EXE, a fresh installation
    // into C:\TW; the exit code.
    int Run(const Bytes& b) {
        TearDown();
        SetUp();
        WriteHostFile("TW-150.EXE", twtest::AsString(b));
        host::SetProgramPath("C:\\TW-150.EXE");
        std::vector<host::ScriptKey> keys;
        EXPECT_TRUE(host::ParseKeyScript(" AGREE{Enter}{Esc}C:\\TW{F10}", &keys, nullptr));
        host::ScriptKeySource script(keys);
        host::SetKeySource(&script);
        int code = -1;
        try {
            InstallerMain();
        } catch (const host::MachineExit& e) {
            code = e.code;
        } catch (const host::KeysExhausted&) {
            code = -2;
        }
        host::SetKeySource(nullptr);
        return code;
    }
    // Any release file written, and whether each is the release's own.
    bool AnyWritten() const {
        for (int i = 1; i <= ReleaseEntryCount; ++i)
            if (HostFileExists("TW/" + relimage::NameOf(i))) return true;
        return false;
    }
    bool AllRight() const {
        for (int i = 1; i <= ReleaseEntryCount; ++i)
            if (ReadHostFile("TW/" + relimage::NameOf(i)) != twtest::AsString(files[i - 1]))
                return false;
        return true;
    }
    relimage::Files files = DemoSizedFiles();
    Bytes image = relimage::Build(relimage::DefaultStub(), files, 150);
};

TEST_F(ZeroRunSweep, NoZeroRunOverTheKeysAndTheRecordInstalls) {
    ASSERT_EQ(EntryKeyOffset(1), 31896);
    ASSERT_EQ(EntryKeyOffset(ReleaseEntryCount), 31986);
    ASSERT_EQ(RecordOffset + RecordLength, 32104);
    ASSERT_EQ(FillMarkOffset, 45999);
    // The image itself installs, right.
    ASSERT_EQ(Run(image), 0);
    ASSERT_TRUE(AllRight());

    const bool full =
        std::getenv("TW_ZERO_RUN_SWEEP") && std::string(std::getenv("TW_ZERO_RUN_SWEEP")) == "full";
    // The last byte zeroed: 32,104, 32,105, and twelve points on to 45,998.
    std::vector<int32_t> ends = {32104, 32105};
    for (int k = 1; k <= 12; ++k) ends.push_back(32105 + (45998 - 32105) * k / 12);
    int runs = 0, refused = 0, installedRight = 0, installedWrong = 0;
    for (int32_t start = EntryKeyOffset(1); start <= EntryKeyOffset(ReleaseEntryCount); ++start) {
        // The sample: each entry's key byte against the first and the last
        // end, each byte between two keys against the second.
        const int32_t fromKey = (start - EntryKeyOffset(1)) % 5;
        for (size_t e = 0; e < ends.size(); ++e) {
            if (!full && !(fromKey == 0 && (e == 0 || e + 1 == ends.size())) &&
                !(fromKey == 2 && e == 1))
                continue;
            Bytes b = image;
            std::fill(b.begin() + start, b.begin() + ends[e] + 1, 0);
            int code = Run(b);
            ++runs;
            if (code == 200 && !AnyWritten()) {
                ++refused;
                continue;
            }
            bool right = code == 0 && AllRight();
            (right ? installedRight : installedWrong)++;
            ADD_FAILURE() << "zeros from " << start << " to " << ends[e] << ": exit code " << code
                          << (right ? ", installed" : ", installed wrong bytes");
        }
    }
    std::printf("zero runs: %d (%s), %d refused as damaged, %d installed right, %d installed "
                "wrong bytes\n",
                runs, full ? "the whole sweep" : "a sample", refused, installedRight,
                installedWrong);
    EXPECT_GT(runs, full ? 1000 : 40);
}

} // namespace
