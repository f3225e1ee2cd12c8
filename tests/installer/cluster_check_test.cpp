// The room counted in whole clusters (ClusterCheck) in the installation
// directory: what each file already there gives back, and what
// TARNWICK.INS takes. Each case is run with exactly the free clusters it
// needs, which passes, and one fewer, which stops with the shortfall.
#include <string>
#include <vector>

#include "installer/cleanup.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "release/image.h"
#include "release/run.h"
#include "support/fixture.h"
#include "support/image.h"
#include "support/pstr.h"

namespace {

constexpr uint32_t Cluster = 4096;

struct OldFile {
    const char* name;
    size_t size;
    bool readOnly;
};

class ClusterCheckTest : public MachineTest {
  protected:
    // A release of 19 files of 100 bytes, a cluster each; its header read as
    // start-up reads it; C:\ holding the old files.
    void Prepare(const std::vector<OldFile>& old) {
        relimage::Files files;
        for (auto& f : files) f.assign(100, 'r');
        WriteHostFile("REL/TW-150.EXE",
                      twtest::AsString(relimage::Build(relimage::DefaultStub(), files, 7)));
        for (const OldFile& f : old) {
            WriteHostFile(f.name, std::string(f.size, 'o'));
            if (f.readOnly) MakeHostFileReadOnly(f.name);
        }
        ReleaseHandle = DosOpen("C:\\REL\\TW-150.EXE", DosOpenReadOnly | DosShareDenyNone);
        ASSERT_GE(ReleaseHandle, 0);
        ASSERT_EQ(FarBufferRead(ReleaseHandle, 1, HeaderReadLength), HeaderReadLength);
        UnscrambleHeader();
        PStrSet(ReleaseDirectory, "C:\\REL");
        PStrSet(InstallDirectory, "C:\\");
        DirectoryMade = false;
    }
    // ClusterCheck with this many clusters free: 0 when it passes, else the
    // exit code.
    int Check(bool upgrade, uint32_t freeClusters) {
        host::SetFreeLimit('C', uint64_t(freeClusters) * Cluster);
        host::SetClusterSize('C', Cluster);
        try {
            ClusterCheck(upgrade);
        } catch (const host::MachineExit& e) {
            return e.code;
        }
        return 0;
    }
};

TEST_F(ClusterCheckTest, EachFileIsCreditedOnceAndOnlyWhenItsClustersComeBack) {
    // The release takes 19 clusters, TARNWICK.INS one when it is new.
    struct Case {
        const char* what;
        bool upgrade;
        std::vector<OldFile> old;
        uint32_t need; // free clusters that just pass
    } cases[] = {
        {"nothing there", true, {}, 20},
        {"nothing there, fresh", false, {}, 20},
        // TW05.150 is a release name and matches the clean-up's TW05*.1*:
        // its 2 clusters come back once.
        {"TW05.150 of 2 clusters", true, {{"TW05.150", 8000, false}}, 18},
        {"TW05.150 and TW05.140", true, {{"TW05.150", 8000, false}, {"TW05.140", 100, false}}, 17},
        // A fresh installation writes over release files that it may.
        {"TW05.150, fresh", false, {{"TW05.150", 8000, false}}, 18},
        {"a read-only TW05.150, fresh", false, {{"TW05.150", 8000, true}}, 20},
        // The clean-up deletes single names with a plain delete, which
        // leaves a read-only file; its patterns take read-only files too.
        {"TWMAILER.EXE", true, {{"TWMAILER.EXE", 4096, false}}, 19},
        {"a read-only TWMAILER.EXE", true, {{"TWMAILER.EXE", 4096, true}}, 20},
        {"a read-only TW01.140", true, {{"TW01.140", 4096, true}}, 19},
        {"a read-only KITONE.ZIP", true, {{"KITONE.ZIP", 8000, true}}, 20},
        {"KITONE.ZIP", true, {{"KITONE.ZIP", 8000, false}}, 18},
        // TARNWICK.INS written over in place needs no new cluster.
        {"TARNWICK.INS", true, {{"TARNWICK.INS", 20, false}}, 19},
        {"TARNWICK.INS, fresh", false, {{"TARNWICK.INS", 20, false}}, 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        Prepare(c.old);
        EXPECT_EQ(Check(c.upgrade, c.need), 0);
        EXPECT_EQ(Check(c.upgrade, c.need - 1), 200);
    }
}

} // namespace
