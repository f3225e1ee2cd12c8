// The room that programs writing host files directly take of the drives.
#include "platform/host/programs/roomwatch.h"

#include "platform/host/machine/cp437.h"

namespace host {

// Keeps each drive's overdraft as it stands now, so that a drive already past its room is not
// blamed on the program about to run.
RoomWatch::RoomWatch() : usage(LimitedDriveUsage()) {
    for (char d = 'A'; d <= 'Z'; ++d) over[d - 'A'] = DriveOverdraft(d);
}

bool RoomWatch::Overdrawn() {
    ChargeDriveGrowth(usage);
    for (char d = 'A'; d <= 'Z'; ++d)
        if (DriveOverdraft(d) > over[d - 'A']) return true;
    return false;
}

void RoomWatch::Check(const std::string& dosPath) {
    // The growth must be charged first, since the overdrafts compared below come from the charged
    // amounts.
    ChargeDriveGrowth(usage);
    for (char d = 'A'; d <= 'Z'; ++d) {
        int64_t now = DriveOverdraft(d);
        if (now <= over[d - 'A']) continue;
        // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole path is the
        // name; Z:\PKZIP.EXE gives PKZIP.EXE.
        std::string name = UpperAscii(dosPath.substr(dosPath.find_last_of("\\:") + 1));
        throw MachineError(name + " (" + dosPath + ") wrote past the room of drive " + d + ": by " +
                           std::to_string(now) +
                           " bytes, which DOS would have refused as a full disk; the run ends "
                           "here, before the installer deletes or writes anything more");
    }
}

} // namespace host
