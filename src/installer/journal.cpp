// The installation as a transaction: the journal, the old files set aside
// and put back, the pre-flight, and what the next run does with the work of
// one that was interrupted.
#include "installer/journal.h"

#include "installer/cleanup.h"
#include "platform/crc32.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "release/image.h"
#include "release/run.h"
#include "release/verify.h"
#include "screen/cells.h"

bool ExportKept;

namespace {

const PString* where;   // the directory worked in; nullptr: the current one
char journal[13];       // the journal's name there, "" while there is none
char journalKind = 'F'; // its seventh character
bool inherited;         // the journal stood before this run (an interrupted run's)
bool forwardPending;    // an interrupted run could only go forward
char notePhase;         // the phase an interrupted run had reached, 0: none
bool noteKept;          // and its configuration export is kept

// name in the directory worked in, as ASCIIZ into out (256 bytes).
bool InDir(const char* name, char* out) {
    uint16_t n = 0;
    if (where) {
        if (!PStrToDosPath(*where, "", out)) return false;
        while (out[n]) ++n;
        if (n && out[n - 1] != '\\') {
            if (n >= 255) return false; // no room for a name behind it
            out[n++] = '\\';
        }
    }
    while (*name && n < 255) out[n++] = *name++;
    out[n] = 0;
    return !*name;
}

void CopyName(char* out, const char* name) {
    uint8_t n = 0;
    while ((out[n] = name[n]) != 0 && n < 12) ++n;
    out[n] = 0;
}

bool SameName(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// ---- the journal ---------------------------------------------------------------

char Phase() {
    return journal[0] ? journal[8] : 0;
}

// The work so far reaches the disk, then the journal says the next phase
// (three letters), which reaches the disk too before the work of that phase
// begins.
void SetPhase(const char* phase) {
    char next[13], from[256], to[256];
    CopyName(next, "TW150J?.");
    next[6] = journalKind;
    for (uint8_t n = 0; n < 3; ++n) next[8 + n] = phase[n];
    next[11] = 0;
    if (SameName(next, journal)) return;
    Int21DiskReset();
    if (InDir(next, to)) {
        if (journal[0] && InDir(journal, from)) {
            Int21Rename(from, to);
        } else {
            DosClose(DosCreate(to));
        }
    }
    CopyName(journal, next);
    Int21DiskReset();
}

void DeleteJournal() {
    char name[256];
    if (journal[0] && InDir(journal, name)) Int21Delete(name);
    journal[0] = 0;
    Int21DiskReset();
}

bool FindJournal() {
    char pattern[256];
    DosFindRecord rec;
    if (!InDir("TW150J?.*", pattern) || Int21FindFirst(pattern, DosAttrArchive, &rec) < 0)
        return false;
    CopyName(journal, rec.name);
    journalKind = journal[6];
    return true;
}

// ---- old files set aside -----------------------------------------------------------
//
// An old file set aside keeps its name but for the first character, which
// tells what it was: T ($, or ! for a read-only file), K (%) or Z (&). No
// name of the release, the clean-up or its patterns begins with those.

const char AsideMarks[] = "$!%&";
const char OldFirsts[] = "TTKZ";

// Whether name (ASCIIZ), the old name of a file set aside, is one that the
// installation sets aside: every such name that begins with T begins with
// TW (the clean-up's names and patterns, the release's TW files); the
// others are release files.
bool OneOfOurs(const char* name) {
    if (name[0] == 'T' && name[1] == 'W') return true;
    for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
        char entry[13];
        EntryName(i, entry);
        if (SameName(entry, name)) return true;
    }
    return false;
}

bool asideFailed;

// Sets aside the old file that rec found: a read-only one only when
// clearReadOnly (as the clean-up's patterns delete those too).
void SetAsideFound(const DosFindRecord& rec, bool clearReadOnly) {
    bool readOnly = rec.attr & DosAttrReadOnly;
    if (readOnly && !clearReadOnly) return;
    char aside[13], from[256], to[256];
    CopyName(aside, rec.name);
    uint8_t m = 0;
    while (OldFirsts[m] && OldFirsts[m] != aside[0]) ++m;
    if (!OldFirsts[m]) return;
    aside[0] = AsideMarks[m + readOnly];
    if (!InDir(rec.name, from) || !InDir(aside, to)) return;
    if (readOnly) Int21SetAttr(from, rec.attr & ~DosAttrReadOnly);
    if (Int21Rename(from, to) < 0) {
        if (readOnly) Int21SetAttr(from, rec.attr);
        asideFailed = true;
    }
}

void SetAsideOne(const char* name) {
    char path[256];
    DosFindRecord rec;
    if (InDir(name, path) && Int21FindFirst(path, DosAttrArchive, &rec) >= 0)
        SetAsideFound(rec, false);
}

void SetAsideMatching(const char* pattern) {
    char path[256];
    DosFindRecord rec;
    if (!InDir(pattern, path)) return;
    for (int16_t r = Int21FindFirst(path, DosAttrReadOnly | DosAttrArchive, &rec); r >= 0;
         r = Int21FindNext(&rec))
        SetAsideFound(rec, true);
}

// Each file set aside is put back under its old name (putBack), or deleted.
// One search for each mark: only the names that begin with it come back,
// whatever else the directory holds.
void ForEachAside(bool putBack) {
    char from[256], to[256];
    DosFindRecord rec;
    for (uint8_t m = 0; AsideMarks[m]; ++m) {
        char pattern[] = "?*.*";
        pattern[0] = AsideMarks[m];
        // The search goes on from its record: the pattern's buffer serves
        // the names after it.
        if (!InDir(pattern, from)) return;
        for (int16_t r = Int21FindFirst(from, DosAttrReadOnly | DosAttrArchive, &rec); r >= 0;
             r = Int21FindNext(&rec)) {
            char old[13];
            CopyName(old, rec.name);
            old[0] = OldFirsts[m];
            if (!OneOfOurs(old) || !InDir(rec.name, from) || !InDir(old, to)) continue;
            if (!putBack) {
                Int21Delete(from);
            } else if (Int21Rename(from, to) >= 0 && m == 1) {
                Int21SetAttr(to, rec.attr | DosAttrReadOnly);
            }
        }
    }
    Int21DiskReset();
}

// The release files written so far go (in NEW, every file under a release
// name is a new one: the old ones were set aside), then the old files are
// put back.
void Undo() {
    if (Phase() == 'N') {
        for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
            char name[13], path[256];
            EntryName(i, name);
            if (InDir(name, path)) Int21Delete(path);
        }
        SetPhase("OUT");
    }
    ForEachAside(true);
}

// What a stop leaves: a journal that changed nothing goes, unless it keeps
// an interrupted run's export.
void LeaveJournal() {
    if (inherited && journalKind == 'U') {
        SetPhase("CFG");
    } else {
        DeleteJournal();
    }
}

[[noreturn]] void Stop(const char* message) {
    StopHook = nullptr;
    LeaveJournal();
    FatalStop(message);
}

// An interrupted run's journal was found: what it did is finished or
// undone. Its journal then stays only when it keeps that run's export or
// when the work can only go forward.
void Recover() {
    DosTidyInterruptedRuns();
    char phase = Phase();
    // The first note stands: a journal that the start-up took up is found
    // again once the directory is confirmed.
    if (!notePhase) {
        notePhase = phase;
        noteKept = journalKind == 'U';
    }
    inherited = true;
    if (phase == 'F') {
        forwardPending = true;
        ExportKept = journalKind == 'U';
        return;
    }
    if (phase == 'O' || phase == 'N') Undo();
    if (phase == 'E') ForEachAside(false);
    // The check's own empty TW.EXE, which stood for no earlier version.
    char path[256];
    DosFindRecord rec;
    if (phase == 'P' && InDir("TW.EXE", path) && Int21FindFirst(path, DosAttrArchive, &rec) >= 0 &&
        !rec.size)
        Int21Delete(path);
    if (journalKind == 'U') {
        ExportKept = true;
        SetPhase("CFG");
    } else {
        DeleteJournal();
        inherited = false;
    }
}

} // namespace

// ---- the run's own steps -------------------------------------------------------

void RecoverAtStart(const PString& dir) {
    char path[256];
    if (!dir.len || !PStrToDosPath(dir, "", path)) return;
    where = &dir;
    journal[0] = 0;
    if (DosHoldDirectory(path) >= 0 && FindJournal()) Recover();
    DosReleaseDirectory();
    where = nullptr;
    journal[0] = 0;
    ExportKept = forwardPending = inherited = false;
}

char TakeOverDirectory(char kind) {
    where = nullptr;
    ExportKept = forwardPending = inherited = false;
    journal[0] = 0;
    journalKind = 'F';
    if (DosHoldDirectory("") < 0) {
        ClearWindow();
        ShowCursor();
        FatalStop("Another installation is under way in this directory.");
    }
    StopHook = LeaveJournal;
    if (FindJournal()) {
        char phase = Phase();
        Recover();
        if (ExportKept) return '1';
        // A fresh installation that had begun to write: no earlier version.
        if (phase == 'O' || phase == 'N' || phase == 'E' || phase == 'F') return '0';
        DosFindRecord rec;
        kind = Int21FindFirst("TW.EXE", DosAttrArchive, &rec) >= 0 ? '1' : '0';
    }
    if (!journal[0]) SetPhase("LCK");
    return kind;
}

void ShowRecoveryNote() {
    if (!notePhase) return;
    WriteAtLit(notePhase == 'O' || notePhase == 'N'
                   ? "An interrupted installation was undone."
                   : "An interrupted installation is taken up again.",
               7, 5, AttrFrame);
    if (noteKept) WriteAtLit("Its configuration export and backup are kept.", 8, 5, AttrFrame);
}

void PreFlight(bool upgrade) {
    bool fine = true;
    for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
        char name[13];
        EntryName(i, name);
        DosFindRecord rec;
        bool inWay;
        if (Int21FindFirst(name,
                           DosAttrReadOnly | DosAttrHidden | DosAttrSystem | DosAttrDirectory |
                               DosAttrArchive,
                           &rec) >= 0) {
            // Release files 3 to 7 are numbered program files: the clean-up's
            // patterns delete them, read-only ones too.
            bool cleared = upgrade && i >= 3 && i <= 7;
            // Any other file is set aside by a rename, or replaced.
            inWay = (rec.attr & (DosAttrHidden | DosAttrSystem | DosAttrDirectory)) ||
                    ((rec.attr & DosAttrReadOnly) && !cleared);
        } else {
            // Nothing DOS shows: the name must still take a file (the host
            // may hold it with something that is no file). A TW.EXE that
            // this leaves behind when the run is cut short would pass for
            // an earlier version: the journal says while it stands.
            bool program = Phase() == 'L' && SameName(name, "TW.EXE");
            if (program) SetPhase("PRB");
            int16_t h = DosCreate(name);
            inWay = h < 0;
            if (h >= 0) {
                DosClose(h);
                Int21Delete(name);
            }
            if (program) SetPhase("LCK");
        }
        if (!inWay) continue;
        if (fine) ConsoleLineEnd();
        fine = false;
        ConsoleWriteLit("--- ERROR: ");
        ConsoleWriteLit(name);
        ConsoleLine(" cannot be replaced");
    }
    if (!fine) Stop("Nothing has been changed.");
}

// The files the two programs wrote reach the disk before the journal
// counts on them.
static void Commit(const char* name) {
    int16_t h = DosOpen(name, DosOpenReadOnly | DosShareDenyNone);
    if (h < 0) return;
    Int21CommitFile(h);
    DosClose(h);
}

void ExportMade() {
    Commit("TARNWICK.AUT");
    Commit("OLD-CFG.ZIP");
    journalKind = 'U';
    SetPhase("CFG");
}

// Whether the free clusters hold all the release files, with the same 64 KB
// to spare as the space check, while the old files are kept aside.
static bool RoomForBoth() {
    DosFreeSpace fs;
    Int21FreeSpace(0, &fs);
    uint32_t cluster = static_cast<uint32_t>(fs.sectorsPerCluster) * fs.bytesPerSector;
    if (fs.sectorsPerCluster == 0xFFFF || !cluster) return false;
    // Each file's last cluster counted whole.
    uint32_t need = 65536 + ReleaseEntryCount * cluster;
    for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) need += static_cast<uint32_t>(EntrySize(i));
    return fs.freeClusters >= need / cluster;
}

// Writes the release files in order up to the first that fails: its entry
// number, 0 when all were written. Each is checked against the record as
// it is written; the CRC table lives on the stack only meanwhile.
[[gnu::noinline]] static uint8_t ExtractAll() {
    uint32_t table[Crc32TableLength];
    ExtractCrcTable = nullptr;
    if (RecordPresent()) {
        Crc32MakeTable(table);
        ExtractCrcTable = table;
    }
    ExtractDamaged = false;
    Crc32PassBegin(); // larger pieces, where there is memory for them
    uint8_t i = 1;
    while (i <= ReleaseEntryCount && ExtractEntry(i)) ++i;
    Crc32PassEnd();
    ExtractCrcTable = nullptr;
    return i > ReleaseEntryCount ? 0 : i;
}

static const char Undone[] = "The installation was undone: all is as it was before.";

void WriteReleaseFiles(bool upgrade) {
    bool forward = forwardPending || !RoomForBoth();
    if (forward) {
        SetPhase("FWD");
        if (upgrade) UpgradeCleanup();
    } else {
        SetPhase("OUT");
        asideFailed = false;
        if (upgrade) {
            ForEachName(OldNames, SetAsideOne);
            ForEachName(OldPatterns, SetAsideMatching);
        }
        for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
            char name[13];
            EntryName(i, name);
            SetAsideOne(name);
        }
        if (asideFailed) {
            Undo();
            Stop(Undone);
        }
        SetPhase("NEW");
    }
    uint8_t failed = ExtractAll();
    if (failed) {
        StopHook = nullptr;
        if (!ExtractDamaged) {
            char name[13];
            EntryName(failed, name);
            ConsoleWriteLit("--- ERROR: ");
            ConsoleWriteLit(name);
            ConsoleLine(" could not be written");
        }
        if (forward) {
            if (ExtractDamaged) ConsoleLine("Release file invalid");
            FatalStop("The installation is unfinished: run the installer again to finish it.");
        }
        Undo();
        Stop(ExtractDamaged ? "Release file invalid" : Undone);
    }
    SetPhase("END");
    StopHook = nullptr;
    ForEachAside(false);
}

void JournalDone() {
    DeleteJournal();
}
