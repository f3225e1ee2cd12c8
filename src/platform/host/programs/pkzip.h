// The machine's archiver, Z:\PKZIP.EXE: PKZIP ARCHIVE [PATTERN...] adds the
// files of the current directory that match the DOS patterns to a ZIP
// archive (made when missing), under their DOS names and with their DOS
// dates. The archive is written through DOS handles, held to the drive's
// room as it is written.
#pragma once
#include <string>
#include <vector>

#include "platform/host/programs/programio.h"

namespace host {

enum : int {
    ArchiverDone = 0,
    ArchiverUsage = 1,      // no archive named
    ArchiverReadOnly = 2,   // the archive is read-only: left unchanged
    ArchiverBadArchive = 3, // not a ZIP archive, or it cannot be opened
    ArchiverWriteFailed = 4,
    ArchiverNothingToDo = 12, // no file matches
    ArchiverDiskFull = 14,    // the disk filled up: no archive written, an old one kept
};

// A member that is a symbolic link, or a file with a hard link outside its
// directory, is left out (its bytes belong to another file): the archiver
// says so on its output, in the log, and in a note TakeArchiverNotes gives.
// The notes since the last call: "PKZIP left C:\TW\X.AUT out of
// OLD-CFG.ZIP: a symbolic link".
std::vector<std::string> TakeArchiverNotes();

// Runs the archiver with its arguments (options beginning with '-' are
// accepted and ignored); messages go to out. Returns its exit code.
int RunArchiver(const std::vector<std::string>& args, const StdOut& out);

} // namespace host
