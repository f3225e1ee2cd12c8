// The progress page, which stands while the release files are written. On
// an upgrade the old configuration is first exported and archived, by the
// old installation's own program and the archiver, through the command
// interpreter.
#include "pages/progress.h"

#include "platform/dos.h"
#include "release/image.h"
#include "screen/cells.h"
#include "screen/frames.h"

const char* ExportNotStarted;
bool ChildKeptMemory;

// Runs one command line through the interpreter that COMSPEC names and
// waits for it: nullptr once it ran, else why it could not be started.
static const char* RunCommand(const PString& tail) {
    PString comspec;
    if (!DosGetEnv("COMSPEC", comspec)) return "COMSPEC is not set";
    char program[256];
    if (!comspec.len || !PStrToDosPath(comspec, "", program)) return "COMSPEC names no program";
    switch (Int21Exec(program, tail)) {
    case 0: return nullptr;
    case DosExecMemoryKept: ChildKeptMemory = true; return nullptr;
    case -DosErrFileNotFound:
    case -DosErrPathNotFound: return "command interpreter not found";
    case -DosErrNoMemory: return "not enough memory";
    default: return "command interpreter cannot be run";
    }
}

void BackupConfiguration(const char* archiveName, const char* patterns) {
    Int21Delete(archiveName);
    PString tail;
    PStrSet(tail, "/c PKZIP ");
    PStrAppendLit(tail, archiveName);
    PStrAppendChar(tail, ' ');
    PStrAppendLit(tail, patterns);
    PStrAppendLit(tail, " >NUL");
    RunCommand(tail);
}

void ProgressFrame() {
    PageFrame("SOFTWARE INSTALLATION");
    StatusLine("\1INSTALLATION: \1Please wait!");
}

void ExportConfiguration() {
    WriteAtLit("Your current configuration is being exported.", 5, 5, AttrFrame);
    PString tail;
    PStrSet(tail, "/c TW EXPORT TARNWICK.AUT >NUL");
    ExportNotStarted = RunCommand(tail);
    HideCursor();
    BackupConfiguration("OLD-CFG.ZIP", "*.AUT *.DSI");
    HideCursor();
}

void ProgressRest(bool upgrade) {
    WriteAtLit(upgrade ? "The software is being upgraded to version 1.50."
                       : "The software is being installed.",
               5, 5, AttrFrame);
    ProgressGauge("INSTALLATION PROGRESS");
}

void ProgressScreen() {
    ExportNotStarted = nullptr;
    ProgressFrame();
    bool upgrade = HeaderByte(0) != '0';
    if (upgrade) ExportConfiguration();
    ProgressRest(upgrade);
}
