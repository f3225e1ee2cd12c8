// The program's entry: start-up and validation of the release image.
#include "installer/entry.h"

#include "installer/sequence.h"
#include "pages/progress.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "release/endings.h"
#include "release/image.h"
#include "release/run.h"
#include "release/verify.h"
#include "screen/cells.h"

// Every invariant of the payload header: entry 1 right behind the header,
// each entry under its own name, no negative size, each entry right behind
// the one before, the last one ending at the total size, which is the size
// of the file.
bool HeaderValid() {
    int32_t end = FirstEntryOffset;
    for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
        const ReleaseName& want = ReleaseNames[i - 1];
        uint16_t at = HeaderOffset + 1 + HeaderNamesField + HeaderNameFieldLength * (i - 1);
        if (HeaderByte(at) != want.len) return false;
        for (uint8_t n = 0; n < sizeof want.text; ++n)
            if (HeaderByte(at + 1 + n) != static_cast<uint8_t>(want.text[n])) return false;
        int32_t size = EntrySize(i);
        if (EntryOffset(i) != end || size < 0 || size > MaxLong - end) return false;
        end += size;
    }
    return end == HeaderTotalSize() && end == ReleaseImageSize;
}

// What an image without a verification record must hold so that every
// read and write stays inside the image and the entry: the total size is
// the size of the file, and each entry, of a size not below 0, lies inside
// the file. Its names and layout are not checked.
bool EntriesInsideImage() {
    for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
        int32_t size = EntrySize(i), offset = EntryOffset(i);
        if (size < 0 || offset < 0 || offset > ReleaseImageSize - size) return false;
    }
    return HeaderTotalSize() == ReleaseImageSize;
}

// The executable part is an MZ program ("MZ" or "ZM") whose header declares
// the 32,000 bytes of the executable part, as mkrelease makes it: pages of
// 512 bytes, the last one holding the bytes given (0: all of it).
bool ExecutablePartValid() {
    uint16_t magic = static_cast<uint16_t>(HeaderLong(1));
    if (magic != ('M' | 'Z' << 8) && magic != ('Z' | 'M' << 8)) return false;
    uint32_t words = static_cast<uint32_t>(HeaderLong(3)); // bytes 2-5
    uint32_t last = words & 0xFFFF, pages = words >> 16;
    uint32_t declared = pages * 512 - (last ? 512 - last % 512 : 0);
    return declared == static_cast<uint32_t>(ExecutablePartSize);
}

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

// The checks of the header buffer's image: with a verification record in
// full (the payload's check is then pending), without one as far as reads
// and writes stay inside it.
static bool ImageRecorded; // the image read at start-up carried a record

[[gnu::noinline]] static bool ImageChecked() {
    return ImageRecorded ? ExecutablePartValid() && HeaderValid() && RecordVerified()
                         : EntriesInsideImage();
}

void HeaderReadAgain(char kind) {
    if (ChildKeptMemory)
        FatalStop("Unable to continue: the configuration export left a program resident");
    DosSeek(ReleaseHandle, 0);
    if (FarBufferRead(ReleaseHandle, 1, HeaderReadLength) != HeaderReadLength)
        FatalStop("Release file invalid");
    UnscrambleHeader();
    if (RecordPresent() != ImageRecorded || !ImageChecked() || !PayloadCheckFinished())
        FatalStop("Release file invalid");
    SetHeaderByte(0, static_cast<uint8_t>(kind));
}

void InstallerMain() {
    StopHook = nullptr;
    ScreenKitInit();
    DefaultDirectories();
    LoadRememberedDirectories();
    if (ParameterGiven()) FatalStop("No parameters are applicable");
    DetectAdapter();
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
