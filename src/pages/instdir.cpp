// The install-directory page: the user names the directory; F10 makes it if
// need be, proves it writable, saves the remembered directories, makes it
// the current directory and checks its free space.
#include "pages/instdir.h"

#include "pages/texts.h"
#include "platform/dos.h"
#include "release/image.h"
#include "release/run.h"
#include "screen/cells.h"
#include "screen/frames.h"
#include "screen/keys.h"

bool DirectoryWritable(const PString& dir) {
    PString path;
    PStrCopy(path, dir);
    PStrAppendLit(path, "\\TE$T.$$$");
    char name[256];
    PStrToAsciiz(path, name);
    int16_t h = DosCreate(name);
    if (h < 0) return false;
    DosClose(h);
    Int21Delete(name);
    return true;
}

// Selects the drive the directory names, then changes to the directory
// unless it is only the drive. Failures are ignored.
static void EnterDirectory(const PString& dir) {
    if (dir.len >= 2 && dir.text[1] == ':') {
        uint8_t drive = static_cast<uint8_t>(dir.text[0] - 'A');
        Int21SelectDrive(drive);
        if (Int21CurrentDrive() != drive) return;
        if (dir.len == 2) return;
    }
    if (!dir.len) return;
    char name[256];
    PStrToAsciiz(dir, name);
    Int21ChangeDir(name);
}

// F10: on a directory that cannot be written, key becomes 0 and the page
// stays.
static void Confirm(uint8_t& key) {
    if (!DirectoryWritable(InstallDirectory)) {
        char name[256];
        PStrToAsciiz(InstallDirectory, name);
        Int21MakeDir(name);
        if (DirectoryWritable(InstallDirectory)) {
            PString blank;
            blank.len = 0;
            ShowErrorRow(blank);
        } else {
            ShowPathError(InstallDirectory, " cannot be created");
            key = 0;
        }
    }
    SaveRememberedDirectories();
    EnterDirectory(InstallDirectory);
    CountReplacedBytes();
    ReadReleaseImageSize();
    SpaceCheck(true);
}

char InstallDirectoryScreen() {
    PageFrame("SOFTWARE INSTALLATION");
    StatusLine("\1INSTALLATION: F10\1-Continue, \1ESC\1-Cancel");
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
