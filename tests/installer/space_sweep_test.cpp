// A drive that fills up anywhere in a run: every room size around each
// write of a fresh installation and of an upgrade, the installer run in
// this process. Each run ends either with exit code 200 and its message, or
// with exit code 0 and every release file as the release holds it; an
// upgrade whose space checks passed completes, so that no run leaves the
// old programs deleted and the new ones unwritten.
#include <set>
#include <string>
#include <vector>

#include "installer/entry.h"
#include "platform/host/console/keyscript.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/exec.h"
#include "support/fixture.h"
#include "support/image.h"
#include "support/release.h"

namespace {

using relimage::Bytes;

// The script's keys, and the net growth of drive C's files each time the
// installer calls a service: before and after every write.
class SampledKeys : public host::ScriptKeySource {
  public:
    using ScriptKeySource::ScriptKeySource;
    void Busy() override {
        growth.insert(host::DriveGrowth('C'));
        ScriptKeySource::Busy();
    }
    std::set<int64_t> growth;
};

struct OldFile {
    std::string name;
    std::string data;
};

struct Scenario {
    const char* name;
    const char* start;        // C:\TW, or D:\DL on a drive without a limit
    std::vector<OldFile> old; // in C:\TW
    int32_t replaced;         // what the space checks credit of them
    bool upgrade;             // C:\TW also holds the old program TW.EXE
    uint32_t cluster;         // of drive C:, 1 for a room counted in bytes
};

// How a run ended.
enum Outcome { SpaceStop, ErrorLines, Installed, InstalledWithoutIns };

constexpr size_t npos = std::string::npos;

class SpaceSweep : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        d = twtest::MakeTempDir("tw-test-d");
        ASSERT_NE(d, "");
    }
    void TearDown() override {
        MachineTest::TearDown();
        twtest::RemoveTree(d);
    }

    // The host path of the installer's own file where the scenario starts.
    std::string OwnFile(const Scenario& s) const {
        return s.start[0] == 'C' ? HostFile("TW/TW-150.EXE") : d + "/DL/TW-150.EXE";
    }

    // A fresh machine with the installer where the scenario starts, the old
    // files in C:\TW and room bytes of room on C:, which the keys make the
    // installation directory; the exit code. The growth samples go to
    // *growth.
    int Run(const Scenario& s, uint64_t room, std::set<int64_t>* growth = nullptr) {
        TearDown();
        SetUp();
        EXPECT_TRUE(host::MapDrive('D', d, nullptr));
        twtest::WriteFile(OwnFile(s), twtest::AsString(image));
        for (const OldFile& f : s.old) WriteHostFile("TW/" + f.name, f.data);
        if (s.upgrade) MakeOldProgram();
        EXPECT_TRUE(host::SetStart(s.start, nullptr));
        host::SetProgramPath(std::string(s.start) + "\\TW-150.EXE");
        host::SetFreeLimit('C', room);
        host::SetClusterSize('C', s.cluster);
        std::vector<host::ScriptKey> keys;
        EXPECT_TRUE(host::ParseKeyScript(" AGREE{Enter}{Esc}C:\\TW{F10}", &keys, nullptr));
        SampledKeys script(keys);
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
        if (growth) *growth = script.growth;
        return code;
    }

    // C:\TW\TW.EXE, 100,000 bytes: exports the configuration when the
    // upgrade asks it to.
    void MakeOldProgram() {
        std::string script = "#!/bin/sh\nprintf 'exported configuration\\r\\n' > TARNWICK.AUT\n"
                             "exit 0\n";
        twrel::WriteProgram(HostFile("TW/TW.EXE"),
                            script + "#" + std::string(100000 - script.size() - 2, 'x') + "\n");
        host::SetTestHostPrograms(true);
    }

    static std::string ScreenText() {
        std::string text;
        for (int n = 0; n < 2000; ++n) text += static_cast<char>(host::VideoMemory()[n * 2]);
        return text;
    }

    Outcome Check(const Scenario& s, uint64_t room, int code) {
        SCOPED_TRACE(std::string(s.name) + ", room " + std::to_string(room));
        std::string screen = ScreenText();
        if (code == 200) {
            bool spaceStop = screen.find("Insufficient disk space, an additional ") != npos;
            bool errorLines = screen.find("--- ERROR: ") != npos;
            EXPECT_TRUE(spaceStop || errorLines) << screen;
            EXPECT_EQ(twtest::ReadFile(OwnFile(s)), twtest::AsString(image))
                << "kept for another try";
            if (s.upgrade) {
                EXPECT_TRUE(spaceStop) << "an upgrade that passed its space checks must complete";
                EXPECT_EQ(ReadHostFile("TW/TW.EXE").size(), 100000u) << "the old program stays";
                for (const OldFile& f : s.old)
                    EXPECT_EQ(ReadHostFile("TW/" + f.name), f.data) << f.name;
            }
            return spaceStop ? SpaceStop : ErrorLines;
        }
        EXPECT_EQ(code, 0) << screen;
        for (int i = 1; i <= ReleaseEntryCount; ++i)
            EXPECT_EQ(ReadHostFile("TW/" + relimage::NameOf(i)), twtest::AsString(files[i - 1]))
                << relimage::NameOf(i);
        EXPECT_FALSE(HostFileExists("TW/TW-150.EXE"));
        // TARNWICK.INS whole, or not at all where the room ran out within it.
        if (!HostFileExists("TW/TARNWICK.INS")) return InstalledWithoutIns;
        EXPECT_EQ(ReadHostFile("TW/TARNWICK.INS"), std::string(s.start) + "\r\nC:\\TW\r\n");
        return Installed;
    }

    std::string d; // the host directory of drive D:
    relimage::Files files = twtest::SampleFiles();
    Bytes image = relimage::Build(relimage::DefaultStub(), files, 29);
};

TEST_F(SpaceSweep, EveryRoomSizeAroundEachWriteEndsInAnErrorOrACorrectInstallation) {
    const std::string noise = twtest::Noise(5000, 3);
    const std::vector<OldFile> freshOld = {{"TWEDIT.OVR", std::string(150000, 'e')},
                                           {"TW01.150", std::string(30000, 'o')}};
    const std::vector<OldFile> upgradeOld = {{"TWMAILER.EXE", std::string(80000, 'm')},
                                             {"TW01.140", std::string(40000, 'n')},
                                             {"CONFIG.DSI", noise}};
    const Scenario scenarios[] = {
        // TWEDIT.OVR is credited but stays: a fresh installation deletes no
        // old program, so only the count in clusters, which credits what
        // is given back, sees that the release will not fit.
        {"fresh", "D:\\DL", freshOld, 150000 + 30000, false, 1},
        {"upgrade", "C:\\TW", upgradeOld, 100000 + 80000 + 40000, true, 1},
        // 32 KB clusters: each file takes whole ones.
        {"fresh, 32 KB clusters", "D:\\DL", freshOld, 150000 + 30000, false, 32768},
        {"upgrade, 32 KB clusters", "C:\\TW", upgradeOld, 100000 + 80000 + 40000, true, 32768},
    };
    for (const Scenario& s : scenarios) {
        // A run with all the room it wants, to see the growth at each step.
        std::set<int64_t> growth;
        ASSERT_EQ(Run(s, uint64_t(1) << 40, &growth), 0) << s.name;
        ASSERT_GT(growth.size(), 20u) << s.name;
        // Around each write, and around the room that the space checks ask
        // for at each point of the run.
        const int64_t need = static_cast<int64_t>(image.size()) + 65536 - s.replaced;
        std::set<int64_t> rooms;
        for (int64_t g : growth)
            for (int64_t step = -1; step <= 1; ++step) {
                rooms.insert(g + step);
                rooms.insert(need + g + step);
            }
        // On a drive of clusters every charge is whole clusters: each
        // multiple of the cluster and the byte below it.
        if (s.cluster > 1)
            for (int64_t k = 0; k * s.cluster <= *growth.rbegin() + need + s.cluster; ++k) {
                rooms.insert(k * s.cluster);
                rooms.insert(k * s.cluster - 1);
            }
        std::set<Outcome> seen;
        for (int64_t room : rooms) {
            if (room < 0) continue;
            int code = Run(s, static_cast<uint64_t>(room));
            seen.insert(Check(s, static_cast<uint64_t>(room), code));
        }
        // The sweep reached both ends; the count in clusters stops every
        // run whose files would not fit before one of them is written.
        EXPECT_TRUE(seen.count(SpaceStop)) << s.name;
        EXPECT_TRUE(seen.count(Installed)) << s.name;
        EXPECT_FALSE(seen.count(ErrorLines)) << s.name;
    }
}

} // namespace
