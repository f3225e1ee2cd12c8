// The program's entry: start-up, release validation, the remembered
// directories, the free-space check and the two ways of ending early.
#pragma once
#include <cstdint>

#include "platform/pstring.h"

extern PString ReleaseDirectory;
extern PString InstallDirectory;
extern int16_t ReleaseHandle;
extern int32_t ReleaseImageSize;
extern int32_t ReplacedBytes;

// Runs the whole program; never returns.
[[noreturn]] void InstallerMain();

// ReleaseDirectory := the current directory as DOS reports it ("C:\DL",
// "C:\" for the root); InstallDirectory := empty.
void DefaultDirectories();
void LoadRememberedDirectories();
void SaveRememberedDirectories();
void AddReplacedSize(const char* pattern);
// ReplacedBytes := 0, then AddReplacedSize for the old program files.
void CountReplacedBytes();
// ReleaseImageSize from the directory entry of the program's own file.
void ReadReleaseImageSize();
void SpaceCheck(bool clearFirst);
[[noreturn]] void CancelInstallation();
// Writes message and a line end at the cursor and exits with code 200.
[[noreturn]] void FatalStop(const char* message);

// a + b, held at 0x7FFFFFFF instead of running over.
int32_t SaturatedAdd(int32_t a, uint32_t b);
// The unscrambled header in the header buffer describes a valid release of
// ReleaseImageSize bytes.
bool HeaderValid();
