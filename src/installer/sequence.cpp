// The install sequence: the pages in their order, the upgrade clean-up, the
// extraction, the final deletions and the two completions.
#include "installer/sequence.h"

#include "installer/cleanup.h"
#include "installer/headercheck.h"
#include "installer/journal.h"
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
    char kind = TakeOverDirectory(InstallDirectoryScreen());
    SetHeaderByte(0, static_cast<uint8_t>(kind));
    bool upgrade = kind > '0';
    ProgressFrame();
    ShowRecoveryNote();
    PreFlight(upgrade);
    ExportNotStarted = nullptr;
    if (upgrade) {
        // An interrupted run's export stands: the program that would make it
        // again may be the new one, or half of it.
        if (!ExportKept) {
            ExportConfiguration();
            if (!ExportNotStarted) ExportMade();
        }
        // The programs ran after the image was verified, and under DOS over
        // the header buffer: it is read and checked again before anything of
        // the old version changes.
        HeaderReadAgain(kind);
    }
    ProgressRest(upgrade);
    if (ExportNotStarted) {
        ConsoleWriteLit("Unable to start the configuration export: ");
        FatalStop(ExportNotStarted);
    }
    if (upgrade) SpaceCheck(false);
    ClusterCheck(upgrade);
    ConsoleLineEnd();
    WriteReleaseFiles(upgrade);
    NodelistRule();
    DosClose(ReleaseHandle);
    ForEachName(FinalCleanup, DeleteQuietly);
    SaveRememberedDirectories();
    JournalDone();

    MoveCursorAbsolute(1, 19);
    for (uint8_t n = 0; n < 4; ++n) DeleteLine();
    if (!upgrade) {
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
