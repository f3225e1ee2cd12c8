// Runs a DOS program on the FreeDOS kernel in QEMU (qemu-system-i386, TCG)
// and types a key script into it through QEMU's monitor, one key each time
// the program waits for one. The boot floppy is a copy of the FreeDOS one
// with the newer kernel and shell and a CONFIG.SYS and AUTOEXEC.BAT of ours;
// the hard disks are images made by the caller (C:, E: ...) and a tool disk
// D: of the driver's own. FDRUN.COM (fdrun.s) starts the program, counts its
// waits where the driver reads them from guest memory (QMP pmemsave),
// records the final state on D: and ends QEMU through its isa-debug-exit
// port.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "freedos/fatdisk.h"

namespace fdtest {

struct FreedosDisk {
    char letter;           // 'C', 'E', ...: in order, each the next hard disk; 'B': the floppy
    std::string image;     // a disk made with MakeDisk
    bool readOnly = false; // write-protected (a floppy's tab, QEMU's readonly=on)
};

struct FreedosOptions {
    std::vector<FreedosDisk> disks; // C: first; D: is the driver's tool disk
    std::string startDirectory;     // "C:\DL"
    std::string program;            // "C:\DL\TW-150.EXE"
    std::string tail;               // its command tail ("" or "/X")
    std::string keys;               // a key script in tw-150's notation
    std::string before;             // a command AUTOEXEC.BAT runs before the program
    // Files put into D:\BIN, which is on the PATH: DOS name, host file.
    std::vector<std::pair<std::string, std::string>> bin;
    int timeoutSeconds = 120;
    // >= 0: the machine is powered off (QEMU killed) this many seconds
    // after the last key of the script was typed, unless the program has
    // ended by then; the disks keep what QEMU had written to them.
    double powerOffAfter = -1;
};

struct FreedosResult {
    bool finished = false;      // the program ended and FDRUN recorded it
    std::string error;          // what went wrong when it did not
    int exitCode = -1;          // the program's exit code (INT 21h 4Dh)
    bool keysExhausted = false; // it waited for a key after the script ran out
    std::string cells;          // the 4,000 bytes of the text screen at its end
    int cursorRow = -1, cursorCol = -1;
    bool cursorHidden = false;
    std::vector<uint16_t> ring;           // the keys left in the BIOS keyboard ring
    std::string calls;                    // D:\CALLS.TXT, written by the CALLREC stand-ins
    std::vector<std::string> waitScreens; // the screen each time the program waited
    size_t keysLeft = 0;                  // keys of the script never typed
    int waits = 0;
    int retries = 0;         // boots that hung and were started again
    double seconds = 0;      // the whole run, retries included
    bool poweredOff = false; // powerOffAfter came before the program's end
};

// Empty when the FreeDOS files, QEMU, mtools and mkfs.fat can be found;
// else what is missing.
std::string FreedosMissing();

// Boots FreeDOS and runs the program. The disk images are changed in place.
FreedosResult RunOnFreedos(const FreedosOptions& options);

// The QEMU sendkey name of a BIOS key word (US layout), or "" when there is
// none.
std::string QemuKey(uint16_t word);

// How many boots this process has made and how many of them hung.
int FreedosBoots();
int FreedosHungBoots();

} // namespace fdtest
