// The installation as a transaction: a journal in the installation
// directory, the old files set aside under names of their own until the
// new ones are all in place, and the way back (or forward) after a failure
// or an interrupted run.
//
// The journal is an empty file, so it takes no cluster: its name says who
// wrote it and how far that run got. "TW150JF" is a run that has exported
// nothing, "TW150JU" an upgrade whose configuration export and backup are
// made and must be kept; the extension is the phase:
//
//   LCK  the run holds the directory; no program file is changed yet (the
//        old program may be exporting the configuration)
//   PRB  the check before the export tries whether TW.EXE can be created
//        where there is none (its empty file may be left)
//   CFG  the export and the backup are made; nothing else is changed
//   OUT  old files are being set aside (the way back: their names again)
//   NEW  the release files are being written over the set-aside old ones
//   FWD  too little room to keep both: old files deleted, the new ones
//        being written; the only way is forward
//   END  every release file is written and checked; the set-aside files,
//        the final deletions and TARNWICK.INS follow
//
// An old file set aside is renamed in the same directory, which takes no
// room: its first character becomes one that tells what it was ("$W.EXE"
// for TW.EXE, "!W01.140" for a read-only TW01.140; see journal.cpp).
#pragma once
#include <cstdint>

#include "platform/pstring.h"

// The configuration export and backup in the installation directory were
// made by an earlier run that was interrupted: this run keeps them and
// never runs the directory's program again.
extern bool ExportKept;

// At start-up: an interrupted run's journal in dir (the remembered
// installation directory) is finished or undone, unless another run holds
// that directory.
void RecoverAtStart(const PString& dir);

// Once the install-directory page has ended with F10, in the installation
// directory (the current one): holds the directory (another run that holds
// it stops this one, nothing changed), finishes or undoes an interrupted
// run's work, and writes this run's journal. Returns the InstallKind, which
// an interrupted run's journal may decide.
char TakeOverDirectory(char kind);

// The note on the progress page about an interrupted run that this run
// found (nothing when there was none): undone or taken up again, and
// whether its export and backup are kept.
void ShowRecoveryNote();

// Every release name can be written: no directory, hidden, system or
// read-only file (but those the upgrade clean-up deletes) and nothing the
// machine shows no file for stands in the way. Otherwise an error line for
// each name and the stop, exit code 200, before anything was changed.
void PreFlight(bool upgrade);

// The configuration export and backup of an upgrade are made: they reach
// the disk, and the journal keeps them from then on.
void ExportMade();

// Sets the old files aside (or, where the room cannot hold old and new,
// deletes them as the clean-up does), writes the 19 release files and
// commits; on a failure undoes it all and stops with exit code 200, or, when
// it could only go forward, stops saying that the next run finishes it.
void WriteReleaseFiles(bool upgrade);

// The last steps are done: the journal goes.
void JournalDone();
