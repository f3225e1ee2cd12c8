// The state of the run that the pages and the install sequence share: the
// two directories and their file, the program's own file's size (its handle
// is the image's, release/image.h), the replaced bytes, the free-space check
// and the two early ends.
#pragma once
#include <cstdint>

#include "platform/pstring.h"

extern PString ReleaseDirectory;
extern PString InstallDirectory;
extern int32_t ReleaseImageSize;
extern int32_t ReplacedBytes;

// ReleaseDirectory := the current directory as DOS reports it ("C:\DL",
// "C:\" for the root); InstallDirectory := empty.
extern const char RememberedName[]; // TARNWICK.INS

void DefaultDirectories();
void LoadRememberedDirectories();
void SaveRememberedDirectories();
void AddReplacedSize(const char* pattern);
// ReplacedBytes := 0, then AddReplacedSize for the old program files.
void CountReplacedBytes();
// The full path of the program's own file as ASCIIZ into name (256 bytes);
// false where DOS tells none (before 3.0).
bool OwnFileName(char* name);
// ReleaseImageSize from the directory entry of the program's own file.
void ReadReleaseImageSize();
extern bool DirectoryMade; // the install-directory page made the directory
void SpaceCheck(bool clearFirst);
// Writes "Insufficient disk space, an additional " K "k is required." with
// K = need div 1024 - have div 1024 and exits with code 200.
[[noreturn]] void ShortOfSpace(int32_t need, int32_t have);
[[noreturn]] void CancelInstallation();
// Writes message and a line end at the cursor, calls StopHook (when set)
// and exits with code 200.
[[noreturn]] void FatalStop(const char* message);
extern void (*StopHook)();

// Calls action for each name of list: names ended by NUL, the list by an
// empty name.
void ForEachName(const char* list, void (*action)(const char*));

enum : int32_t { MaxLong = 0x7FFFFFFF };
// a + b, held at 0x7FFFFFFF instead of running over.
int32_t SaturatedAdd(int32_t a, uint32_t b);
