// The checks of the release image's head in the header buffer, at start-up
// and again after the programs of an upgrade ran.
#include "installer/headercheck.h"

#include "pages/progress.h"
#include "platform/dos.h"
#include "release/endings.h"
#include "release/image.h"
#include "release/run.h"
#include "release/verify.h"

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

bool ImageRecorded;

bool ImageChecked() {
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
