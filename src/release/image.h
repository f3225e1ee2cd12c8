// The release image: the header buffer, the DOS handle primitives used for
// all raw file work, and the extraction of one release file.
#pragma once
#include <cstdint>

#include "release/consts.h"

// ---- DOS handle primitives -------------------------------------------------
// Names are ASCIIZ. Open and create give a handle (0 or more) or the DOS
// error negated; a read or write that fails transfers nothing and gives 0.
int16_t DosOpen(const char* name, uint8_t mode);
int16_t DosCreate(const char* name); // attribute archive; truncates
void DosClose(int16_t handle);
void DosSeek(int16_t handle, int32_t position);
uint16_t DosRead(int16_t handle, uint16_t count, void* buffer);
uint16_t DosWrite(int16_t handle, uint16_t count, const void* buffer);

// ---- the header buffer -----------------------------------------------------
// Elements 1 to 46,403 hold the first 46,403 bytes of the release image;
// element 0 holds the InstallKind.
uint8_t HeaderByte(uint16_t k);
void SetHeaderByte(uint16_t k, uint8_t value);
int32_t HeaderLong(uint16_t k); // little-endian, signed, from element k
int32_t HeaderTotalSize();
int32_t EntrySize(uint8_t i);
int32_t EntryOffset(uint8_t i);
void UnscrambleHeader();

// ---- extraction ------------------------------------------------------------
// The program's own file, the release image, open for reading from
// start-up on.
extern int16_t ReleaseHandle;

// The one 16,384-byte buffer for every chunk of file data: the extraction
// and the integrity test both read through it.
extern uint8_t ChunkBuffer[16384];

extern int32_t ProgressTotal;
extern int32_t ProgressRemaining;

struct StampRecord {
    uint16_t year, month, day, hour, minute, second;
};
extern const StampRecord ReleaseStamp;
uint16_t StampDateWord(); // 0x194F
uint16_t StampTimeWord(); // 0xB800

// Writes release file i (1-19) into the current directory and commits it to
// the disk. True when the file was created and all its bytes were written,
// and, while ExtractCrcTable holds a CRC-32 table (the caller's, so that it
// takes memory only then), when they agree with the verification record's
// CRC of the entry; when they disagree, ExtractDamaged becomes true as well.
bool ExtractEntry(uint8_t i);
// The name of release entry i (1-19), ASCIIZ into out (13 bytes).
void EntryName(uint8_t i, char* out);
extern uint32_t* ExtractCrcTable;
extern bool ExtractDamaged;
// With a record present and verified (release/verify.h): its CRC-32 of the
// plain bytes of entry i (1-19), from the header buffer.
uint32_t RecordEntryCrc(uint8_t i);
