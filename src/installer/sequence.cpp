// The install sequence: the pages in their order, the upgrade clean-up, the
// extraction, the final deletions and the two completions.
#include "installer/sequence.h"

#include "installer/cleanup.h"
#include "installer/entry.h"
#include "pages/agree.h"
#include "pages/instdir.h"
#include "pages/progress.h"
#include "pages/title.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "release/endings.h"
#include "release/image.h"
#include "release/run.h"
#include "screen/cells.h"

static const char FinalCleanup[] = "TW-150.EXE\0DATABASE.DAT\0DATABASE.IX\0TWNODEL.DAT\0"
                                   "TWNODEL.IX\0TWQUEUE.DAT\0TWQUEUE.IX\0ORDER-TW.USA\0"
                                   "ORDER-TW.EUR\0ORDER-TW.AUS\0";

static bool Present(const char* name) {
    DosFindRecord rec;
    return Int21FindFirst(name, DosAttrArchive, &rec) >= 0;
}

// The release keeps the old node list under a new name.
static void NodelistRule() {
    if (!Present("NODELIST.AUT")) return;
    if (Present("TWNL.AUT")) {
        ConsoleLine("--- NOTE: NODELIST.AUT should be deleted");
    } else {
        ConsoleLine("--- NOTE: NODELIST.AUT renamed to TWNL.AUT");
        Int21Rename("NODELIST.AUT", "TWNL.AUT");
    }
}

void InstallSequence() {
    TitleScreen();
    AgreementPages();
    SetHeaderByte(0, static_cast<uint8_t>(InstallDirectoryScreen()));
    uint8_t kind = HeaderByte(0);
    ProgressScreen();
    if (kind > '0') HeaderReadAgain(static_cast<char>(kind));
    if (ExportNotStarted) {
        ConsoleWriteLit("Unable to start the configuration export: ");
        FatalStop(ExportNotStarted);
    }
    if (kind > '0') SpaceCheck(false);
    ClusterCheck(kind > '0');
    if (kind > '0') UpgradeCleanup();
    ConsoleLineEnd();

    uint32_t failed = 0;
    for (uint8_t i = 1; i <= ReleaseEntryCount; ++i)
        if (!ExtractEntry(i)) failed |= 1UL << (i - 1);
    NodelistRule();
    // A release file that is not in place must not end in success: the
    // installer's own file stays for another try.
    for (uint8_t i = 0; i < ReleaseEntryCount; ++i) {
        if (!(failed >> i & 1)) continue;
        PString name;
        PStrSetN(name, ReleaseNames[i].text, ReleaseNames[i].len);
        ConsoleWriteLit("--- ERROR: ");
        ConsoleWrite(name);
        ConsoleLine(" could not be written");
    }
    DosClose(ReleaseHandle);
    if (failed) Int21Exit(200);

    ForEachName(FinalCleanup, DeleteQuietly);
    SaveRememberedDirectories();

    MoveCursorAbsolute(1, 19);
    for (uint8_t n = 0; n < 4; ++n) DeleteLine();
    if (kind == '0') {
        MoveCursorAbsolute(1, 23);
        HideCursor();
        PString keys;
        PStrSet(keys, "TW\r");
        QueueKeys(keys);
    } else {
        MoveCursorAbsolute(1, 22);
        ConsoleWriteLit(UpgradeCompleteLead);
        TextAttribute = MapAttribute(14);
        ConsoleWriteLit("TW");
        TextAttribute = MapAttribute(15);
        ConsoleLine("\" to run Tarnwick.");
        ShowCursor();
    }
    Int21Exit(0);
}
