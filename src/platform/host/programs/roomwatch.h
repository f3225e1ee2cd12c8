// What programs that write host files directly (the archiver, a host
// program, a DOS child) take of the limited drives' room.
#pragma once
#include <cstdint>
#include <string>

#include "platform/host/machine/machine.h"

namespace host {

// What the files of the limited drives hold before such a program; Check
// charges what it wrote and, when that took a drive past its room, ends
// the run with MachineError naming the program, the drive and by how much
// (on DOS the disk would have been full, and nothing the installer does
// after it, such as deleting the old version, may follow).
struct RoomWatch {
    RoomWatch();
    void Check(const std::string& dosPath);
    // Charges what was written so far; whether a drive went past its room.
    bool Overdrawn();
    DriveUsage usage;
    int64_t over[26];
};

} // namespace host
