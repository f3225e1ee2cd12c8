// The state of the run that the pages and the install sequence share: the
// two directories and their file, the program's own file, the replaced
// bytes, the free-space check and the two early ends.
#include "release/run.h"

#include "platform/dos.h"
#include "platform/kit.h"
#include "release/endings.h"
#include "release/image.h"
#include "screen/cells.h"

PString ReleaseDirectory;
PString InstallDirectory;
int32_t ReleaseImageSize;
int32_t ReplacedBytes;
bool DirectoryMade;

int32_t SaturatedAdd(int32_t a, uint32_t b) {
    uint32_t room = static_cast<uint32_t>(MaxLong) - static_cast<uint32_t>(a);
    return b >= room ? MaxLong : static_cast<int32_t>(static_cast<uint32_t>(a) + b);
}

const char RememberedName[] = "TARNWICK.INS";
static const char OldProgramFiles[] = "TW.EXE\0TWMAILER.EXE\0TWMAILER.OVR\0TWEDIT.EXE\0"
                                      "TWEDIT.OVR\0TW01*.1*\0TW03*.1*\0TW04*.1*\0TW05*.1*\0";

// ---- the remembered directories ----------------------------------------------

static int16_t insHandle;
static uint8_t insBuffer[64];
static uint16_t insLength, insPos;

// The next byte of TARNWICK.INS without taking it; -1 at the end of the file.
static int16_t PeekByte() {
    if (insPos >= insLength) {
        insPos = 0;
        insLength = DosRead(insHandle, sizeof insBuffer, insBuffer);
        if (insLength == 0) return -1;
    }
    return insBuffer[insPos];
}

// ^Z counts as the end of the file.
static bool AtEnd() {
    int16_t c = PeekByte();
    return c < 0 || c == 0x1A;
}

// A line ends at CR (with an LF right behind it), at ^Z or at the end of the
// file; characters past the 255th are skipped.
static void ReadLine(PString& s) {
    s.len = 0;
    while (!AtEnd()) {
        uint8_t c = insBuffer[insPos++];
        if (c == '\r') {
            if (PeekByte() == '\n') ++insPos;
            return;
        }
        PStrAppendChar(s, static_cast<char>(c));
    }
}

void DefaultDirectories() {
    InstallDirectory.len = 0;
    char path[64];
    Int21CurrentDir(0, path);
    ReleaseDirectory.len = 0;
    PStrAppendChar(ReleaseDirectory, static_cast<char>('A' + Int21CurrentDrive()));
    PStrAppendLit(ReleaseDirectory, ":\\");
    PStrAppendLit(ReleaseDirectory, path);
}

void LoadRememberedDirectories() {
    insHandle = DosOpen(RememberedName, DosOpenReadOnly | DosShareDenyNone);
    if (insHandle < 0) return;
    insLength = insPos = 0;
    if (!AtEnd()) ReadLine(ReleaseDirectory);
    if (!AtEnd()) ReadLine(InstallDirectory);
    DosClose(insHandle);
}

static bool WriteLine(int16_t h, const PString& s) {
    return DosWrite(h, s.len, s.text) == s.len && DosWrite(h, 2, "\r\n") == 2;
}

// A file that was not written whole is deleted: part of a line would be
// read back as another directory.
void SaveRememberedDirectories() {
    int16_t h = DosCreate(RememberedName);
    if (h < 0) return;
    bool whole = WriteLine(h, ReleaseDirectory) && WriteLine(h, InstallDirectory);
    if (Int21Close(h) < 0 || !whole) Int21Delete(RememberedName);
}

void ForEachName(const char* list, void (*action)(const char*)) {
    while (*list) {
        action(list);
        while (*list++) {
        }
    }
}

// ---- sizes ---------------------------------------------------------------------

void AddReplacedSize(const char* pattern) {
    DosFindRecord rec;
    // A file with another name on the disk gives no room back.
    if (Int21FindFirst(pattern, DosAttrArchive, &rec) >= 0 && DosSoleName(pattern, rec.name))
        ReplacedBytes = SaturatedAdd(ReplacedBytes, rec.size);
}

void CountReplacedBytes() {
    ReplacedBytes = 0;
    ForEachName(OldProgramFiles, AddReplacedSize);
}

bool OwnFileName(char* name) {
    PString path;
    return DosProgramPath(path) && PStrToDosPath(path, "", name);
}

void ReadReleaseImageSize() {
    char name[256];
    DosFindRecord rec;
    if (OwnFileName(name) && Int21FindFirst(name, DosAttrArchive, &rec) >= 0)
        ReleaseImageSize = static_cast<int32_t>(rec.size);
}

// Free bytes of the default drive plus ReplacedBytes, never past 0x7FFFFFFF;
// an invalid drive counts as -1 free bytes.
static int32_t AvailableBytes() {
    DosFreeSpace fs;
    Int21FreeSpace(0, &fs);
    int32_t bytes = -1;
    if (fs.sectorsPerCluster != 0xFFFF) {
        uint32_t cluster = static_cast<uint32_t>(fs.sectorsPerCluster) * fs.bytesPerSector;
        bytes = fs.freeClusters && cluster > static_cast<uint32_t>(MaxLong) / fs.freeClusters
                    ? MaxLong
                    : static_cast<int32_t>(cluster * fs.freeClusters);
    }
    return SaturatedAdd(bytes, static_cast<uint32_t>(ReplacedBytes));
}

static void WriteDecimal(uint32_t v) {
    char digits[10];
    uint8_t n = 0;
    do digits[n++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    while (n) ConsoleChar(static_cast<uint8_t>(digits[--n]));
}

void SpaceCheck(bool clearFirst) {
    int32_t need = SaturatedAdd(ReleaseImageSize, 65536);
    if (need <= AvailableBytes()) return;
    if (clearFirst) {
        ClearWindow();
        ShowCursor();
    }
    ShortOfSpace(need, AvailableBytes());
}

void ShortOfSpace(int32_t need, int32_t have) {
    ConsoleWriteLit("Insufficient disk space, an additional ");
    WriteDecimal(static_cast<uint32_t>(need / 1024 - have / 1024));
    FatalStop("k is required.");
}

// ---- the two early ends ------------------------------------------------------

void CancelInstallation() {
    ClearWindow();
    ShowCursor();
    ConsoleLine(CancelledLine);
    Int21Exit(0);
}

void (*StopHook)();

void FatalStop(const char* message) {
    ConsoleWriteLit(message);
    ConsoleLineEnd();
    if (void (*hook)() = StopHook) {
        StopHook = nullptr;
        hook();
    }
    Int21Exit(200);
}
