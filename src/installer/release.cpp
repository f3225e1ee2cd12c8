#include "installer/release.h"

int16_t DosOpen(const char*, uint8_t) { return -2; }
int16_t DosCreate(const char*) { return -2; }
void DosClose(int16_t) {}
void DosSeek(int16_t, int32_t) {}
uint16_t DosRead(int16_t, uint16_t, void*) { return 0; }
uint16_t DosWrite(int16_t, uint16_t, const void*) { return 0; }
uint8_t HeaderByte(uint16_t) { return 0; }
void SetHeaderByte(uint16_t, uint8_t) {}
int32_t HeaderLong(uint16_t) { return 0; }
int32_t HeaderTotalSize() { return 0; }
int32_t EntrySize(uint8_t) { return 0; }
int32_t EntryOffset(uint8_t) { return 0; }
void UnscrambleHeader() {}
int32_t ProgressTotal;
int32_t ProgressRemaining;
const StampRecord ReleaseStamp = {1992, 10, 15, 23, 0, 0};
uint16_t StampDateWord() { return 0x194F; }
uint16_t StampTimeWord() { return 0xB800; }
bool ExtractEntry(uint8_t) { return false; }
