// The command tail that a program started by a /c command line gets, from
// FreeDOS's shell on the FreeDOS kernel in QEMU and from the machine's own
// command interpreter: the same bytes. The upgrade's export is started this
// way ("/c TW EXPORT TARNWICK.AUT >NUL"); TAILSAVE.COM stands in for TW and
// keeps the tail as its PSP holds it (count, bytes, CR) in TAIL.TXT.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "freedos/fatdisk.h"
#include "freedos/freedos.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/host/programs/dosbox.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/pstr.h"

namespace {

namespace fs = std::filesystem;

std::string Tool(const std::string& name) {
    return (fs::path(TW_DOS_PROGRAMS) / name).string();
}

// The tail as text: the count, then the bytes with the CR shown as "<CR>".
std::string Shown(const std::string& saved) {
    if (saved.empty()) return "(no TAIL.TXT)";
    std::string s = std::to_string(static_cast<uint8_t>(saved[0])) + ":\"";
    for (size_t i = 1; i < saved.size(); ++i)
        s += saved[i] == '\r' ? "<CR>" : saved[i] == '\t' ? "<TAB>" : saved.substr(i, 1);
    return s + "\"";
}

class ShellTail : public MachineTest {};

TEST_F(ShellTail, TheMachinesInterpreterPassesWhatFreedosShellPasses) {
    std::string missing = fdtest::FreedosMissing();
    if (!missing.empty()) GTEST_SKIP() << "missing: " << missing;
    if (host::DosEngineBinary().empty())
        GTEST_SKIP() << "dosbox is not installed (the machine runs TAILSAVE.COM in it)";
    const std::string tailsave = twtest::ReadFile(Tool("TAILSAVE.COM"));
    ASSERT_FALSE(tailsave.empty());
    const std::string top = twtest::MakeTempDir("tw-shell-tail");
    ASSERT_NE(top, "");
    const std::string seed = top + "/seed", disk = top + "/c.img";
    twtest::WriteFile(seed + "/TW.COM", tailsave);

    const char* const lines[] = {
        "/c TW EXPORT TARNWICK.AUT >NUL", // as the upgrade's export
        "/c TW EXPORT TARNWICK.AUT",
        "/c TW  two  blanks  >NUL ",
        "/c TW>NUL",
        "/c TW EXPORT >NUL TARNWICK.AUT",
        "/c TW\tEXPORT",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        ASSERT_EQ(fdtest::MakeDisk(disk, fdtest::DiskShape{}), "");
        ASSERT_EQ(fdtest::CopyTreeOnto(disk, seed), "");
        fdtest::FreedosOptions o;
        o.disks = {{'C', disk}};
        o.startDirectory = "C:\\";
        o.program = "A:\\COMMAND.COM";
        o.tail = line;
        fdtest::FreedosResult r = fdtest::RunOnFreedos(o);
        ASSERT_TRUE(r.finished) << r.error;
        fdtest::FatVolume v = fdtest::ReadVolume(disk);
        ASSERT_TRUE(v.valid) << v.error;
        auto it = v.entries.find("TAIL.TXT");
        std::string freedos = it == v.entries.end() ? "" : it->second.data;

        fs::remove(HostFile("TAIL.TXT"));
        WriteHostFile("TW.COM", tailsave);
        PString tail;
        PStrSet(tail, line);
        EXPECT_EQ(Int21Exec("Z:\\COMMAND.COM", tail), 0);
        std::string machine = ReadHostFile("TAIL.TXT");
        std::printf("%-34s FreeDOS %s, machine %s\n", line, Shown(freedos).c_str(),
                    Shown(machine).c_str());
        EXPECT_EQ(Shown(machine), Shown(freedos));
    }
    twtest::RemoveTree(top);
}

} // namespace
