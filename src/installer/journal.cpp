// The installation as a transaction: the journal, the old files set aside
// and put back, the pre-flight, and what the next run does with the work of
// one that was interrupted. All names are in the current directory, the
// installation directory.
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

char journal[13] = "TW150JF.LCK"; // the journal's name
bool journalThere;                // it stands in the directory
bool inherited;                   // it stood before this run (an interrupted run's)
bool forwardPending;              // an interrupted run could only go forward
char notePhase;                   // the phase an interrupted run had reached, 0: none

bool SameName(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// A name of up to 12 characters and its NUL.
[[gnu::noinline]] void CopyName(char* to, const char* from) {
    for (uint8_t n = 0; n < 13; ++n) to[n] = from[n];
}

// The name of release entry i (1-19), ASCIIZ.
void EntryName(uint8_t i, char* out) {
    const ReleaseName& rn = ReleaseNames[i - 1];
    for (uint8_t n = 0; n < rn.len; ++n) out[n] = rn.text[n];
    out[rn.len] = 0;
}

// ---- the journal ---------------------------------------------------------------

char Phase() {
    return journal[8];
}

// The work so far reaches the disk, then the journal says the next phase
// (and kind), which reaches the disk too before the work of that phase
// begins.
void SetPhase(const char* phase, char kind) {
    char next[13];
    CopyName(next, journal);
    next[6] = kind;
    for (uint8_t n = 0; n < 3; ++n) next[8 + n] = phase[n];
    if (journalThere && SameName(next, journal)) return;
    Int21DiskReset();
    if (journalThere)
        Int21Rename(journal, next);
    else
        DosClose(DosCreate(next));
    CopyName(journal, next);
    journalThere = true;
    Int21DiskReset();
}

void SetPhase(const char* phase) {
    SetPhase(phase, journal[6]);
}

void DeleteJournal() {
    if (journalThere) Int21Delete(journal);
    journalThere = false;
    Int21DiskReset();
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
    uint8_t m = 0;
    while (OldFirsts[m] && OldFirsts[m] != rec.name[0]) ++m;
    if (!OldFirsts[m]) return;
    char aside[13];
    CopyName(aside, rec.name);
    aside[0] = AsideMarks[m + readOnly];
    if (readOnly) Int21SetAttr(rec.name, rec.attr & ~DosAttrReadOnly);
    if (Int21Rename(rec.name, aside) < 0) {
        if (readOnly) Int21SetAttr(rec.name, rec.attr);
        asideFailed = true;
    }
}

// Every file that pattern finds, or only the first when it is a single name.
void SetAsideMatching(const char* pattern, bool all) {
    DosFindRecord rec;
    for (int16_t r = Int21FindFirst(pattern, DosAttrReadOnly | DosAttrArchive, &rec); r >= 0;
         r = all ? Int21FindNext(&rec) : -1)
        SetAsideFound(rec, all);
}

void SetAsideOne(const char* name) {
    SetAsideMatching(name, false);
}

void SetAsidePattern(const char* pattern) {
    SetAsideMatching(pattern, true);
}

// Each file set aside is put back under its old name (putBack), or deleted.
void ForEachAside(bool putBack) {
    DosFindRecord rec;
    for (int16_t r = Int21FindFirst("*.*", DosAttrReadOnly | DosAttrArchive, &rec); r >= 0;
         r = Int21FindNext(&rec)) {
        uint8_t m = 0;
        while (AsideMarks[m] && AsideMarks[m] != rec.name[0]) ++m;
        char old[13];
        CopyName(old, rec.name);
        old[0] = OldFirsts[m];
        if (!AsideMarks[m] || !OneOfOurs(old)) continue;
        if (!putBack)
            Int21Delete(rec.name);
        else if (Int21Rename(rec.name, old) >= 0 && m == 1)
            Int21SetAttr(old, rec.attr | DosAttrReadOnly);
    }
    Int21DiskReset();
}

// The release files written so far go (in NEW, every file under a release
// name is a new one: the old ones were set aside), then the old files are
// put back.
void Undo() {
    if (Phase() == 'N') {
        for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
            char name[13];
            EntryName(i, name);
            Int21Delete(name);
        }
        SetPhase("OUT");
    }
    ForEachAside(true);
}

// What a stop leaves with the old version in place: a journal that keeps an
// interrupted run's export made from it (so that the next run keeps it too),
// or none.
void LeaveJournal() {
    if (inherited && journal[6] == 'U')
        SetPhase("CFG");
    else
        DeleteJournal();
}

[[noreturn]] void Stop(const char* message) {
    StopHook = nullptr;
    LeaveJournal();
    FatalStop(message);
}

[[noreturn]] void UndoAndStop(const char* message) {
    Undo();
    Stop(message);
}

// An interrupted run's journal was found: what it did is finished or
// undone. Its journal then stays only when it keeps that run's export or
// when the work can only go forward.
void Recover() {
    DosTidyInterruptedRuns();
    char phase = Phase();
    notePhase = phase;
    inherited = true;
    ExportKept = journal[6] == 'U';
    if (phase == 'F') {
        forwardPending = true;
        return;
    }
    if (phase == 'O' || phase == 'N') Undo();
    if (phase == 'E') ForEachAside(false);
    LeaveJournal();
}

// Writes the release files in order up to the first that fails: its entry
// number, 0 when all were written. Each is checked against the record as
// it is written; the CRC table lives on the stack only meanwhile.
[[gnu::noinline]] uint8_t ExtractAll() {
    uint32_t table[Crc32TableLength];
    ExtractCrcTable = nullptr;
    if (RecordPresent()) {
        Crc32MakeTable(table);
        ExtractCrcTable = table;
    }
    ExtractDamaged = false;
    uint8_t i = 1;
    while (i <= ReleaseEntryCount && ExtractEntry(i)) ++i;
    ExtractCrcTable = nullptr;
    return i > ReleaseEntryCount ? 0 : i;
}

// Whether the free clusters hold all the release files, with the same 64 KB
// to spare as the space check, while the old files are kept aside.
bool RoomForBoth() {
    DosFreeSpace fs;
    Int21FreeSpace(0, &fs);
    uint32_t cluster = static_cast<uint32_t>(fs.sectorsPerCluster) * fs.bytesPerSector;
    if (fs.sectorsPerCluster == 0xFFFF || !cluster) return false;
    // Each file's last cluster counted whole.
    uint32_t need = 65536 + ReleaseEntryCount * cluster;
    for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) need += static_cast<uint32_t>(EntrySize(i));
    return fs.freeClusters >= need / cluster;
}

const char Undone[] = "Installation undone.";

// "--- ERROR: NAME" and what, as a line of its own.
void ErrorLine(const char* name, const char* what) {
    ConsoleWriteLit("--- ERROR: ");
    ConsoleWriteLit(name);
    ConsoleLine(what);
}

} // namespace

// ---- the run's own steps -------------------------------------------------------

char TakeOverDirectory(char kind) {
    journalThere = inherited = forwardPending = ExportKept = false;
    journal[6] = 'F';
    notePhase = 0;
    if (DosHoldDirectory("") < 0) {
        ClearWindow();
        ShowCursor();
        FatalStop("Another installation is under way here.");
    }
    StopHook = LeaveJournal;
    DosFindRecord rec;
    if (Int21FindFirst("TW150J?.*", DosAttrArchive, &rec) >= 0) {
        CopyName(journal, rec.name);
        journalThere = true;
        Recover();
        if (ExportKept) return '1';
        // A fresh installation that could only go forward: no earlier
        // version, and its TW.EXE may be half written. (One undone has none;
        // one finished has a whole one.)
        if (notePhase == 'F') return '0';
        kind = Int21FindFirst("TW.EXE", DosAttrArchive, &rec) >= 0 ? '1' : '0';
    }
    if (!journalThere) SetPhase("LCK", 'F');
    return kind;
}

void ShowRecoveryNote() {
    if (notePhase) WriteAtLit("An interrupted run is taken up.", 7, 5, AttrFrame);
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
            // patterns delete them, read-only ones too. Any other file is
            // set aside by a rename, or replaced.
            inWay = (rec.attr & (DosAttrHidden | DosAttrSystem | DosAttrDirectory)) ||
                    ((rec.attr & DosAttrReadOnly) && !(upgrade && i >= 3 && i <= 7));
        } else {
            // Nothing DOS shows: the name must still take a file (the host
            // may hold it with something that is no file).
            int16_t h = DosCreate(name);
            inWay = h < 0;
            DosClose(h);
            Int21Delete(name);
        }
        if (!inWay) continue;
        if (fine) ConsoleLineEnd();
        fine = false;
        ErrorLine(name, " is in the way");
    }
    if (!fine) Stop("Nothing was changed.");
}

void ExportMade() {
    SetPhase("CFG", 'U');
}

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
            ForEachName(OldPatterns, SetAsidePattern);
        }
        for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
            char name[13];
            EntryName(i, name);
            SetAsideOne(name);
        }
        if (asideFailed) UndoAndStop(Undone);
        SetPhase("NEW");
    }
    if (uint8_t failed = ExtractAll()) {
        StopHook = nullptr;
        char name[13];
        EntryName(failed, name);
        ErrorLine(name, " could not be written");
        if (forward) FatalStop("Unfinished: run the installer again.");
        UndoAndStop(ExtractDamaged ? "Release file invalid" : Undone);
    }
    SetPhase("END");
    StopHook = nullptr;
    ForEachAside(false);
}

void JournalDone() {
    DeleteJournal();
}
