// CRC-32 as zlib and PKZIP compute it: the polynomial 0x04C11DB7 taken
// least significant bit first (0xEDB88320), start value 0xFFFFFFFF, the
// result XORed with 0xFFFFFFFF. The table lives wherever the caller puts it
// (the installer builds it in the chunk buffer, so it costs no memory).
//
// Crc32Update is the fast loop, one for each kind of build: the DOS build
// has a 386 loop of its own (platform/dos16/crcloop.cpp), the host build
// takes zlib's (platform/host/crc/crc32.cpp). Crc32Reference is the plain
// loop that both are tested against.
#pragma once
#include <cstdint>

enum : uint16_t { Crc32TableLength = 256 };
enum : uint32_t { Crc32Start = 0xFFFFFFFF, Crc32FinalXor = 0xFFFFFFFF };
enum : uint32_t { Crc32Polynomial = 0xEDB88320 }; // least significant bit first

// Crc32TableLength entries: entry i is i shifted eight times through the
// polynomial. Each kind of build makes it in its loop's file.
void Crc32MakeTable(uint32_t* table);

// crc carried on over n bytes, each XORed with key before it counts: the
// plain bytes of a release entry that is stored scrambled with key.
uint32_t Crc32Reference(const uint32_t* table, uint32_t crc, const uint8_t* data, uint16_t n,
                        uint8_t key);
// The same result. It may change the table while it runs, and leaves it as
// it was.
uint32_t Crc32Update(uint32_t* table, uint32_t crc, const uint8_t* data, uint16_t n, uint8_t key);

// The payload check's reads, where the platform has a faster way: between
// Crc32PassBegin and Crc32PassEnd, when Crc32PassMost is not 0,
// Crc32PassRead reads up to that many bytes of a file into memory of its
// own and carries the CRC over them, in place of DosRead into a piece and
// Crc32Update. The DOS build takes 64 KB of free conventional memory for
// it (eight tables, eight bytes a step, and a buffer of 56 KB) and gives it
// back at Crc32PassEnd, so it never adds to the memory kept while a child
// runs; with less memory free, and on the host, Crc32PassMost is 0.
void Crc32PassBegin();
void Crc32PassEnd();
uint16_t Crc32PassMost();
// n bytes (at most Crc32PassMost) read from handle with INT 21h 3Fh: the
// word DOS returns, the count read or an error code, as DosRead gives it.
// Only when it is n is crc carried over the bytes, each XORed with key.
uint16_t Crc32PassRead(int16_t handle, uint16_t n, uint32_t& crc, uint8_t key);

// The extraction's pieces in the same memory, where the platform has them:
// Crc32PassExtractMost is the largest piece, a whole number of 16,384-byte
// chunks, or 0 (no pass memory; always on the host, whose extraction reads
// and writes through ChunkBuffer). Crc32PassExtractRead reads up to n bytes
// of a file (INT 21h 3Fh), unscrambles every byte read with key and, when
// crc is not null, carries it over the plain bytes; Crc32PassExtractWrite
// writes the first n plain bytes to a file (INT 21h 40h). Each gives the
// count moved, 0 when DOS returns an error, as DosRead and DosWrite do.
uint16_t Crc32PassExtractMost();
uint16_t Crc32PassExtractRead(int16_t handle, uint16_t n, uint32_t* crc, uint8_t key);
uint16_t Crc32PassExtractWrite(int16_t handle, uint16_t n);
