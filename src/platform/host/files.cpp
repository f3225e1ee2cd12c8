// Files, directories, search and attributes of the virtual machine.
#include "platform/dos.h"
#include "platform/host/machine.h"

int16_t Int21Create(const char*, uint16_t) { return -DosErrAccessDenied; }
int16_t Int21Open(const char*, uint8_t) { return -DosErrFileNotFound; }
int16_t Int21Close(int16_t) { return -DosErrInvalidHandle; }
int32_t Int21Read(int16_t, void*, uint16_t) { return -DosErrInvalidHandle; }
int32_t Int21Write(int16_t, const void*, uint16_t) { return -DosErrInvalidHandle; }
int32_t Int21Seek(int16_t, int32_t, uint8_t) { return -DosErrInvalidHandle; }
int16_t Int21GetFileTime(int16_t, uint16_t*, uint16_t*) { return -DosErrInvalidHandle; }
int16_t Int21SetFileTime(int16_t, uint16_t, uint16_t) { return -DosErrInvalidHandle; }
int16_t Int21Delete(const char*) { return -DosErrFileNotFound; }
int16_t Int21Rename(const char*, const char*) { return -DosErrFileNotFound; }
int16_t Int21GetAttr(const char*) { return -DosErrFileNotFound; }
int16_t Int21SetAttr(const char*, uint16_t) { return -DosErrFileNotFound; }
int16_t Int21MakeDir(const char*) { return -DosErrPathNotFound; }
int16_t Int21ChangeDir(const char*) { return -DosErrPathNotFound; }
uint8_t Int21SelectDrive(uint8_t) { return 26; }
uint8_t Int21CurrentDrive() { return 2; }
int16_t Int21CurrentDir(uint8_t, char* out) {
    out[0] = 0;
    return 0;
}
void Int21FreeSpace(uint8_t, DosFreeSpace* out) { *out = DosFreeSpace{0xFFFF, 0, 0, 0}; }
int16_t Int21FindFirst(const char*, uint16_t, DosFindRecord*) { return -DosErrNoMoreFiles; }
int16_t Int21FindNext(DosFindRecord*) { return -DosErrNoMoreFiles; }
