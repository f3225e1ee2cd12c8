// The virtual DOS machine on Linux: what the runner and the tests set up
// and read back. The DOS and BIOS services themselves are the platform
// headers (dos.h, bios.h), implemented in this folder; only the program
// service (4B00h) stands with the programs it runs (programs/exec.cpp).
#pragma once
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

namespace host {

// Thrown by Int21Exit: the program ended with a DOS exit code.
struct MachineExit {
    int code;
};

// Thrown when a scripted run waits for a key and the script is used up.
struct KeysExhausted {};

// Ends the run as a machine error (exit code 2), with what went wrong: a
// program the machine runs (a DOS child, a host program, the machine's own
// archiver) wrote past a drive's room, or a DOS child cannot be started
// faithfully (an environment string or a host path that DOS or DOSBox
// cannot hold, two host names for one DOS name, a link out of a drive
// without the sandbox).
struct MachineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// ---- drives and files (drives.cpp, names.cpp, dirs.cpp, dates.cpp,
// attrs.cpp, files.cpp, search.cpp; the reset in process.cpp) -------------

// Forgets all drives, open handles and searches; C: stays unmapped.
void ResetDrives();
// Maps a drive letter to a host directory (which must exist). False with a
// reason in *error otherwise.
bool MapDrive(char letter, const std::string& hostDir, std::string* error);
// Maps a drive letter whose host directory make() creates only when DOS
// first looks at the drive ("" from make: the drive is gone then).
void MapDriveOnFirstUse(char letter, std::string (*make)());
bool DriveMapped(char letter);
// Makes a drive read-only for DOS (Z:, the machine's own drive).
void SetDriveReadOnly(char letter, bool readOnly);
// Write-protects a drive, as a floppy's tab does: what would write the disk
// (create, write, delete, rename, make directory, attributes, dates) fails
// with DosErrFail, what DOS returns once its critical-error handler answers
// Fail; reads go on. A host directory that this process cannot write is
// mapped write-protected in the same way.
void SetDriveWriteProtected(char letter);
// Gives a drive's root directory room for entries names (as FAT12 and FAT16
// have: 512 on a hard disk, 224 on a 1.44 MB floppy): a file or directory
// made there, or moved there, is refused with access denied once that many
// are there. Without it the root holds any number.
void SetRootEntries(char letter, uint32_t entries);
// Maps a drive that has no disk in it, as an empty floppy drive: it can be
// selected, and every access to its files fails as DOS fails "drive not
// ready" once the critical-error handler answers Fail (DosErrFail); its free
// space is unknown (sectors per cluster FFFFh).
void MapEmptyDrive(char letter);
// Sets the current drive and its current directory from "C:\DL" or "C:\".
bool SetStart(const std::string& dosPath, std::string* error);
// Room that drive letter has for this run, as on a disk with that many
// bytes free: the limit less the net growth since of what the drive's files
// hold. A write past the end of a file takes room (and is cut short where
// there is none left); one over bytes the file holds takes none; a delete
// or a truncation gives the bytes back. The free-space query (like the
// host's free space without a limit) can tell a figure only as sectors per
// cluster x bytes per sector x clusters, each below 65,536, and at most
// 64 x 512 x 65,535 = 2,147,450,880 bytes: a figure that is such a product
// is told exactly (2,081,908 = 1 x 7,916 x 263), any other as the largest
// such product below it (2,081,907 = 3 x 3 x 231,323 is told as 2,081,906).
void SetFreeLimit(char letter, uint64_t bytes);
// Gives drive letter clusters of bytes each (a multiple of 512 up to
// 65,536, as FAT disks and DOSBox have them; 1 for bytes, as without it): every file then takes
// whole clusters of its room, and so does each directory; the free-space query tells that cluster
// size and the whole clusters free (at most 65,535). Without it a drive counts its room in bytes,
// as SetFreeLimit tells.
void SetClusterSize(char letter, uint32_t bytes);
// The net growth of what the files of a limited drive hold since its limit
// was given (0 for a drive without one).
int64_t DriveGrowth(char letter);
// Whether a drive has a --free limit; by how many bytes its files have
// grown past it (0 within it, or without a limit).
bool DriveLimited(char letter);
int64_t DriveOverdraft(char letter);
// Host programs and DOS programs in DOSBox write host files directly, not
// through DOS handles (the machine's own archiver writes through them):
// what the files of each limited drive take (in its clusters) is counted
// before such a program runs, and afterwards the net growth since is
// charged in place of what DOS handles counted meanwhile (so that nothing
// counts twice, and what the program deleted gives room back). Such a
// program is not cut short: a drive it filled past its room has none left,
// and DriveOverdraft tells by how much.
struct DriveUsage {
    std::vector<uint64_t> bytes;
    std::vector<int64_t> grown;
    timespec since{}; // when it was taken, by the clock of the host's file times
};
DriveUsage LimitedDriveUsage();
void ChargeDriveGrowth(const DriveUsage& before);
// How many times the machine has read a host directory's entries (a
// listing; each is kept while the directory stays as it was), for tests
// and benchmarks.
uint64_t ListingReads();
// The host path of a DOS path (absolute or relative to the current
// directory): the host file or directory it names, or, when there is none,
// the host path a file of that name would be created at (its directory's
// host path and the upper case name). "" when the path is invalid, holds
// wildcards or its directory does not exist. For tests, the runner and the
// machine's own programs.
std::string HostPathOf(const std::string& dosPath);
// The current directory as DOS reports it, "C:\DL".
std::string CurrentDosDirectory();
// The host directory of the current DOS directory ("" when it is gone).
std::string CurrentHostDirectory();
// The host directory a drive letter is mapped to, "" when unmapped.
std::string DriveRoot(char letter);

// ---- the log (log.cpp; SetLog in process.cpp) ----------------------------

// Keeps a log in file (nullptr: none, as after a reset leaves it): one line
// per file operation through the DOS services (create, the writes of a
// handle with their bytes, date, delete, rename, make directory,
// attributes) and per program started (LogChild), each with its full DOS
// path and, behind " = ", the host path ("(no host path)" where its
// directory is missing). Failures name the DOS error.
// Writes still gathered on open handles get their line when the log ends.
// A line that cannot be written (a full disk, a closed pipe: no SIGPIPE)
// stops the run there: LogWriteFailure is thrown, and no line is written
// after it. Writes still gathered when the log ends are written without
// the throw.
void SetLog(std::FILE* file);
// The host files that the DOS services created or wrote since the machine
// was reset, in order of their paths (what a host program or a DOS program
// in DOSBox writes on its own is not among them).
std::vector<std::string> FilesWritten();
struct LogWriteFailure {};
// A line of the log could not be written since the log was set, and why
// (the system's reason).
bool LogWriteFailed();
std::string LogWriteReason();
// "run DOSPATH tail "TAIL" exit N = HOSTPATH" ("not started" in place of
// the exit code for a program that could not be started).
void LogChild(const std::string& dosPath, const std::string& tail, bool started, int exitCode);
// "WHAT DOSPATH (WHY) = HOSTPATH": what a program of the machine's own did
// not do to a file, and why.
void LogLeftOut(const std::string& what, const std::string& dosPath, const std::string& why);

// The host files that DOS handles hold open for reading only, where they
// are now (the installer's own file among them): a DOS child sees them
// read-only.
std::vector<std::string> FilesOpenForReading();

// ---- the process (process.cpp) -------------------------------------------

void ResetProcess(); // environment COMSPEC=Z:\COMMAND.COM, PATH=Z:\ ; empty tail
void SetCommandTail(const std::string& tail);
void SetProgramPath(const std::string& dosPath); // "" = none (DOS before 3.0)
// The installer said that its own file carries no verification record
// (NoRecordInImage) since the last call or ResetProcess.
bool TakeNoRecordNote();
void SetEnv(const std::string& name, const std::string& value);
std::string GetEnv(const std::string& name, bool* present = nullptr);
// Copies the console output to a file as UTF-8 text (line ends as "\n";
// bell and backspace leave nothing); nullptr, as after ResetProcess, copies
// nothing.
void CopyConsoleTo(std::FILE* file);
// The console output since the cursor was last placed by anything but the
// console output itself (a page's cursor move, a cleared window), as text
// like the copy's; at most its last 4 KB. A fatal stop's message is the
// last of it, whatever a page wrote before the cursor was placed.
std::string ConsoleTextSincePlaced();

// ---- BIOS, video and keyboard (bios.cpp) ---------------------------------

void ResetBios(bool mono);   // equipment word, mode 3 or 7, blank screen
uint32_t CursorPlacements(); // how often the cursor position was set
bool MonoDisplay();          // mode 7 on a monochrome adapter
// Whether attribute bit 7 blinks the character (as the BIOS leaves it after
// a mode set) rather than brightening the background.
bool BlinkEnabled();
const uint8_t* VideoMemory(); // 4,000 bytes: 80 x 25 cells of char, attribute
uint8_t* VideoMemoryMutable();
void CursorState(uint8_t* row, uint8_t* col, uint8_t* start, uint8_t* end);
bool CursorHidden(); // the shape starts below the last scan line of a cell
int BeepCount();     // BIOS beeps (BEL through the console) since ResetBios
// The keyboard ring: words of scan code (high) and character (low).
bool RingPush(uint16_t word); // false when the ring is full (15 keys)
// A key typed on the keyboard, as the BIOS takes it: into the ring, except
// Ctrl+Break (word 0000h), which empties the ring, leaves 0000h in it and
// sets the break flag at 0040:0071h.
bool TypeBiosKey(uint16_t word);
bool RingPop(uint16_t* word);
std::vector<uint16_t> RingContents();

// Where keys come from when the program waits for one and the ring is
// empty: the key script, or the terminal.
class KeySource {
  public:
    virtual ~KeySource() = default;
    // Types the next key into the ring (RingPush) and returns true, or
    // returns false when there is none to come (throw KeysExhausted then).
    virtual bool TypeKey() = 0;
    // Called by every service other than a key test or read: the program is
    // busy; keys typed while it works may enter the ring now.
    virtual void Busy() {}
    // Called by the services that draw nothing (files, directories, drives,
    // the process): the program has turned from the screen to other work.
    virtual void Working() {}
    // The screen may need showing: a wait for a key, a child, the end, or
    // long work.
    virtual void Refresh() {}
};
void SetKeySource(KeySource* source);
// Called at the start of every DOS and BIOS service except the key test and
// key reads; tells the key source that the program is doing other work.
void NoteBusy();
// The same for the BIOS's screen services and the video buffer, which draw.
void NoteDrawing();

// The DOS environment as NAME=VALUE strings (process.cpp): the only
// environment a host program started by the machine gets.
std::vector<std::string> EnvironmentStrings();
// Asks the key source to bring the screen up to date (the terminal front
// end draws it; headless there is nothing to do); called before a child runs.
void RefreshScreen();

// Resets everything above. A whole fresh machine, its programs included, is
// ResetMachine (programs/reset.h).
void ResetDevices(bool mono);

} // namespace host
