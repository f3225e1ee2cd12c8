// Upgrades whose old TW.EXE is a real DOS program, run in DOSBox, over room
// sizes around what the export and the backup take: each run ends complete
// with every release file as the release holds it, or refused by the space
// check with the old version intact, or stopped by the machine error (the
// child wrote past the room) with nothing deleted or written after it. The
// machine's archiver stops at the full disk as on DOS, leaving no backup,
// and the upgrade goes on.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "installer/entry.h"
#include "platform/host/console/keyscript.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "support/fixture.h"
#include "support/image.h"
#include "support/release.h"

namespace {

constexpr size_t npos = std::string::npos;

enum Outcome { SpaceStop, MachineStop, Installed };

struct Scenario {
    const char* name;
    const char* oldProgram; // the DOS program of tests/dosprogs that is TW.EXE
    size_t nodelist;        // bytes of the old NODELIST.AUT (into the backup)
    bool childOverdraws;    // the old program writes past the room
};

class DosChildSweep : public MachineTest, public ::testing::WithParamInterface<Scenario> {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        if (host::DosEngineBinary().empty())
            GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh installs it)";
        d = twtest::MakeTempDir("tw-test-d");
        ASSERT_NE(d, "");
        std::ifstream in(std::string(TW_DOS_PROGRAMS) + "/" + GetParam().oldProgram,
                         std::ios::binary);
        oldProgram.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(oldProgram.empty());
        nodelist = twtest::Noise(GetParam().nodelist, 7);
    }
    void TearDown() override {
        MachineTest::TearDown();
        if (!d.empty()) twtest::RemoveTree(d);
    }

    // A fresh machine with the installer and the old version in C:\TW and
    // room bytes of room on C:; the outcome, checked.
    Outcome Run(uint64_t room) {
        SCOPED_TRACE("room " + std::to_string(room));
        MachineTest::TearDown();
        MachineTest::SetUp();
        EXPECT_TRUE(host::MapDrive('D', d, nullptr));
        twtest::WriteFile(HostFile("TW/TW-150.EXE"), twtest::AsString(image));
        WriteHostFile("TW/TW.EXE", oldProgram);
        WriteHostFile("TW/NODELIST.AUT", nodelist);
        WriteHostFile("TW/TWMAILER.EXE", std::string(80000, 'm'));
        EXPECT_TRUE(host::SetStart("C:\\TW", nullptr));
        host::SetProgramPath("C:\\TW\\TW-150.EXE");
        host::SetFreeLimit('C', room);
        std::vector<host::ScriptKey> keys;
        EXPECT_TRUE(host::ParseKeyScript(" AGREE{Enter}{Esc}C:\\TW{F10}", &keys, nullptr));
        host::ScriptKeySource script(keys);
        host::SetKeySource(&script);
        int code = -1;
        std::string error;
        try {
            InstallerMain();
        } catch (const host::MachineExit& e) {
            code = e.code;
        } catch (const host::MachineError& e) {
            error = e.what();
        } catch (const host::KeysExhausted&) {
            code = -2;
        }
        host::SetKeySource(nullptr);
        std::string screen;
        for (int n = 0; n < 2000; ++n) screen += static_cast<char>(host::VideoMemory()[n * 2]);

        auto oldIntact = [&] {
            EXPECT_EQ(ReadHostFile("TW/TW.EXE"), oldProgram) << "the old program stays";
            EXPECT_EQ(ReadHostFile("TW/TWMAILER.EXE"), std::string(80000, 'm'));
            EXPECT_EQ(ReadHostFile("TW/NODELIST.AUT"), nodelist);
            for (int i = 1; i <= ReleaseEntryCount; ++i) {
                std::string name = relimage::NameOf(i);
                if (name != "TW.EXE" && name != "TWMAILER.EXE") {
                    EXPECT_FALSE(HostFileExists("TW/" + name)) << name << " written after it";
                }
            }
        };
        if (!error.empty()) {
            EXPECT_NE(error.find("wrote past the room of drive C:"), npos) << error;
            oldIntact();
            return MachineStop;
        }
        if (code == 200) {
            EXPECT_NE(screen.find("Insufficient disk space, an additional "), npos) << screen;
            oldIntact();
            return SpaceStop;
        }
        EXPECT_EQ(code, 0) << screen;
        for (int i = 1; i <= ReleaseEntryCount; ++i)
            EXPECT_EQ(ReadHostFile("TW/" + relimage::NameOf(i)), twtest::AsString(files[i - 1]))
                << relimage::NameOf(i);
        backedUp = HostFileExists("TW/OLD-CFG.ZIP");
        return Installed;
    }

    std::string d, oldProgram, nodelist;
    bool backedUp = false; // the last run that completed left OLD-CFG.ZIP
    relimage::Files files = twtest::SampleFiles();
    relimage::Bytes image = relimage::Build(relimage::DefaultStub(), files, 29);
};

TEST_P(DosChildSweep, EachRoomEndsCompleteRefusedOrStoppedWithNothingDeleted) {
    // What the space check asks for, less what it credits of the old
    // version (the old TW.EXE and TWMAILER.EXE are release names).
    const uint64_t need = image.size() + 65536;
    const uint64_t child = GetParam().nodelist + (GetParam().oldProgram[0] == 'F' ? 1024000 : 0);
    std::set<Outcome> seen;
    bool unbacked = false;
    for (uint64_t room : {need / 2, need, need + child / 2, need + 3 * child}) {
        backedUp = false;
        Outcome o = Run(room);
        seen.insert(o);
        if (o == Installed && !backedUp) unbacked = true;
    }
    EXPECT_EQ(Run(uint64_t(1) << 40), Installed);
    EXPECT_TRUE(backedUp);
    EXPECT_TRUE(seen.count(SpaceStop));
    EXPECT_EQ(seen.count(MachineStop), GetParam().childOverdraws ? 1u : 0u);
    // Where the backup did not fit, the archiver stopped at the full disk.
    if (!GetParam().childOverdraws) {
        EXPECT_TRUE(unbacked);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Upgrade, DosChildSweep,
    ::testing::Values(Scenario{"LargeNodelistIntoTheBackup", "CALLREC.EXE", 600000, false},
                      Scenario{"OldProgramWritesALargeExport", "FLOOD.EXE", 1000, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
