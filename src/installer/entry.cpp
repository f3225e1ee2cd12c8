#include "installer/entry.h"

#include "platform/dos.h"

PString ReleaseDirectory;
PString InstallDirectory;
int16_t ReleaseHandle;
int32_t ReleaseImageSize;
int32_t ReplacedBytes;

void InstallerMain() { Int21Exit(0); }
void LoadRememberedDirectories() {}
void SaveRememberedDirectories() {}
void AddReplacedSize(const char*) {}
void CountReplacedBytes() {}
void ReadReleaseImageSize() {}
void SpaceCheck(bool) {}
void CancelInstallation() { Int21Exit(0); }
void FatalStop(const char*) { Int21Exit(200); }
