// The program's entry: the start-up, which validates the release image
// with the checks of installer/headercheck.cpp.
#include "installer/entry.h"

#include "installer/journal.h"
#include "installer/sequence.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "release/endings.h"
#include "release/image.h"
#include "release/run.h"
#include "release/verify.h"
#include "screen/cells.h"

// Helpers of the start-up, so that their buffers are not kept on the stack
// for the whole run.

// The command tail holds a parameter: any character above the blank.
[[gnu::noinline]] static bool ParameterGiven() {
    PString tail;
    DosCommandTail(tail);
    for (uint8_t n = 0; n < tail.len; ++n)
        if (static_cast<uint8_t>(tail.text[n]) > ' ') return true;
    return false;
}

// The program's own file, for reading only: a read-only file or medium
// installs. Without a program path (before DOS 3.0) the open fails.
[[gnu::noinline]] static int16_t OpenOwnFile() {
    char name[256];
    if (!OwnFileName(name)) return -DosErrFileNotFound;
    return DosOpen(name, DosOpenReadOnly | DosShareDenyNone);
}

void InstallerMain() {
    StopHook = nullptr;
    ScreenKitInit();
    DefaultDirectories();
    LoadRememberedDirectories();
    if (ParameterGiven()) FatalStop("No parameters are applicable");
    DetectAdapter();
    // An interrupted run in the remembered installation directory is
    // finished or undone before anything is counted there (its old files
    // may be set aside).
    RecoverAtStart(InstallDirectory);
    ReleaseHandle = OpenOwnFile();
    CountReplacedBytes();
    ReadReleaseImageSize();
    if (ReleaseHandle < 0) FatalStop(CannotOpenRelease);
    if (FarBufferRead(ReleaseHandle, 1, HeaderReadLength) != HeaderReadLength)
        FatalStop(ReleaseEmpty);
    UnscrambleHeader();
    // An image with a verification record is checked in full, its payload
    // while the title page waits; one without is taken as it describes
    // itself, as far as reads and writes stay inside it.
    ImageRecorded = RecordPresent();
    if (!ImageRecorded) NoRecordInImage();
    if (!ImageChecked()) FatalStop("Release file invalid");
    SpaceCheck(false);
    ProgressTotal = ReleaseImageSize;
    ProgressRemaining = ReleaseImageSize - EntryOffset(1);
    InstallSequence();
}
