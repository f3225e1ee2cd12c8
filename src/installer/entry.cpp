// The program's entry: start-up and validation of the release image.
#include "installer/entry.h"

#include "installer/journal.h"
#include "installer/sequence.h"
#include "platform/dos.h"
#include "platform/kit.h"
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
    if (ReleaseHandle < 0) FatalStop("Unable to open release file");
    if (FarBufferRead(ReleaseHandle, 1, HeaderReadLength) != HeaderReadLength)
        FatalStop("Release file empty");
    UnscrambleHeader();
    // The payload itself is checked while the title page waits.
    if (!ExecutablePartValid() || !HeaderValid() || !RecordVerified())
        FatalStop("Release file invalid");
    // An interrupted run in the remembered installation directory is
    // finished or undone before anything else is counted there.
    RecoverAtStart(InstallDirectory);
    SpaceCheck(false);
    ProgressTotal = ReleaseImageSize;
    ProgressRemaining = ReleaseImageSize - EntryOffset(1);
    InstallSequence();
}
