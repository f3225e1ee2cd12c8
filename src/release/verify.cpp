// The payload checked against the verification record before anything is
// drawn or written.
#include "release/verify.h"

#include "platform/crc32.h"
#include "release/image.h"
#include "release/record.h"
#include "release/run.h"

// The chunk buffer is free at start-up: the CRC table takes its first
// kilobyte, and the payload is read into the rest.
static uint32_t* const CrcTable = reinterpret_cast<uint32_t*>(ChunkBuffer);
static uint8_t* const Piece = ChunkBuffer + 4 * Crc32TableLength;
enum : uint16_t { PieceSize = sizeof ChunkBuffer - 4 * Crc32TableLength }; // 15,360

// Header buffer elements of the record's fields: the file offset plus one.
enum : uint16_t { RecordIndex = RecordOffset + 1 };

static uint32_t RecordField(uint16_t field) {
    return static_cast<uint32_t>(HeaderLong(RecordIndex + field));
}

// CRC-32 of n header buffer elements from element k on (n at most PieceSize).
static uint32_t HeaderBufferCrc(uint16_t k, uint16_t n) {
    for (uint16_t m = 0; m < n; ++m) Piece[m] = HeaderByte(k + m);
    return Crc32Update(CrcTable, Crc32Start, Piece, n, 0) ^ Crc32FinalXor;
}

// CRC-32 of entry i's plain bytes, read on from the file's position. False
// when the file ends early.
static bool EntryCrc(uint8_t i, uint32_t& crc) {
    uint8_t key = HeaderByte(EntryKeyOffset(i) + 1);
    crc = Crc32Start;
    for (int32_t left = EntrySize(i); left > 0;) {
        uint16_t n = left > PieceSize ? uint16_t(PieceSize) : static_cast<uint16_t>(left);
        if (DosRead(ReleaseHandle, n, Piece) != n) return false;
        crc = Crc32Update(CrcTable, crc, Piece, n, key);
        left -= n;
    }
    crc ^= Crc32FinalXor;
    return true;
}

bool PayloadVerified() {
    // No signature, no record: the fill of an image made without one is
    // zero. A signature that is there must be whole.
    uint32_t low = RecordField(0), high = RecordField(4);
    if ((low | high) == 0) return true;
    if (low != RecordSignatureLow || high != RecordSignatureHigh) return false;
    Crc32MakeTable(CrcTable);
    if (HeaderBufferCrc(RecordIndex, RecordCheckField) != RecordField(RecordCheckField))
        return false;
    if (HeaderBufferCrc(HeaderOffset + 1, HeaderLength) != RecordField(RecordHeaderCrcField))
        return false;
    // The entries lie back to back from the first one on: one pass.
    DosSeek(ReleaseHandle, FirstEntryOffset);
    for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
        uint32_t crc;
        if (!EntryCrc(i, crc) || crc != RecordField(RecordEntryCrcField + 4 * (i - 1)))
            return false;
    }
    return true;
}
