// The install-directory page: the user names the directory; F10 makes it if
// need be, proves it writable, saves the remembered directories, makes it
// the current directory and checks its free space.
#include "pages/instdir.h"

#include "pages/shown.h"
#include "pages/texts.h"
#include "platform/dos.h"
#include "release/image.h"
#include "release/run.h"
#include "screen/cells.h"
#include "screen/frames.h"
#include "screen/keys.h"

// The test file is named by the whole directory text or not at all: a path
// cut short would create, truncate and delete another file. A file of the
// user's that already bears the test file's name is proof enough when it
// opens for writing; it is neither truncated nor deleted, unless it is empty.
bool DirectoryWritable(const PString& dir) {
    char name[256];
    if (!PStrToDosPath(dir, "\\TE$T.$$$", name)) return false;
    // An empty one with no attribute but archive is the test file of a run
    // that was killed before it deleted it (the page never writes into it).
    DosFindRecord rec;
    bool ours =
        Int21FindFirst(name, DosAttrReadOnly | DosAttrHidden | DosAttrSystem | DosAttrArchive,
                       &rec) < 0 ||
        (!rec.size && !(rec.attr & (DosAttrReadOnly | DosAttrHidden | DosAttrSystem)));
    int16_t h = ours ? DosCreate(name) : Int21Open(name, DosOpenWriteOnly);
    if (h < 0) return false;
    DosClose(h);
    if (ours) Int21Delete(name);
    return true;
}

// Selects the drive the directory names, then changes to the directory
// unless it is only the drive. False when the directory did not become the
// current one; an empty text changes nothing and is no failure.
static bool EnterDirectory(const PString& dir) {
    char name[256];
    if (!PStrToDosPath(dir, "", name)) return false;
    if (dir.len >= 2 && dir.text[1] == ':') {
        uint8_t drive = static_cast<uint8_t>(dir.text[0] - 'A');
        Int21SelectDrive(drive);
        if (Int21CurrentDrive() != drive) return false;
        if (dir.len == 2) return true;
    }
    return !dir.len || Int21ChangeDir(name) >= 0;
}

static void CannotBeCreated(uint8_t& key) {
    ShowPathError(InstallDirectory, " cannot be created");
    key = 0;
}

// A drive without a disk, as MS-DOS and FreeDOS tell it.
static bool NotReady(int16_t critical) {
    return critical == DosCritNotReady || critical == DosCritGeneralFailure;
}

// The page's status line, or after a drive that was not ready or a disk
// that was write-protected (DOS's critical error, which the installer
// fails) the offer to try again once the user has seen to it.
static void ShowStatus(int16_t critical) {
    StatusLine(NotReady(critical)                  ? NotReadyStatus
               : critical == DosCritWriteProtected ? WriteProtectedStatus
                                                   : DirectoryStatus);
}

// F10: on a directory that cannot be written, or that cannot be entered,
// key becomes 0 and the page stays: the installation goes nowhere else.
static void Confirm(uint8_t& key) {
    DirectoryMade = false;
    DosTakeCriticalError();
    if (!DirectoryWritable(InstallDirectory)) {
        char name[256];
        if (PStrToDosPath(InstallDirectory, "", name)) DirectoryMade = Int21MakeDir(name) >= 0;
        if (DirectoryWritable(InstallDirectory)) {
            PString blank;
            blank.len = 0;
            ShowErrorRow(blank);
        } else {
            CannotBeCreated(key);
        }
    }
    int16_t critical = key ? -1 : DosTakeCriticalError();
    ShowStatus(critical);
    SaveRememberedDirectories();
    // A drive that is not ready stays unselected: its space check could only
    // end the installation, where the page offers to try again.
    if (!NotReady(critical) && !EnterDirectory(InstallDirectory) && key) CannotBeCreated(key);
    CountReplacedBytes();
    ReadReleaseImageSize();
    SpaceCheck(true);
}

char InstallDirectoryScreen() {
    PageFrame("SOFTWARE INSTALLATION");
    ShowStatus(-1);
    FlushKeys();
    BoxWithTitle(15, 10, 3, 58, "DIRECTORY TO INSTALL TARNWICK");
    WriteAtLit("Tarnwick will be installed in the specified directory.", 6, 5, AttrFrame);
    ShowDirectoryField(InstallDirectory);
    uint8_t key;
    do {
        key = EditDirectoryField(InstallDirectory);
        if (key == KeyF10) Confirm(key);
    } while (key != KeyEsc && key != KeyF10);
    if (key == KeyEsc) CancelInstallation();
    DosFindRecord rec;
    return Int21FindFirst("TW.EXE", DosAttrArchive, &rec) >= 0 ? '1' : '0';
}
