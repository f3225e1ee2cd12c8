// The release image checked against its verification record: the record
// itself, the header and the executable part at once, the payload in pieces.
#include "release/verify.h"

#include "platform/crc32.h"
#include "platform/dos.h"
#include "release/image.h"
#include "release/record.h"
#include "release/run.h"

// The chunk buffer is free until the check is done: the CRC table takes its
// first kilobyte, and the bytes are read or copied into the rest.
static uint32_t* const CrcTable = reinterpret_cast<uint32_t*>(ChunkBuffer);
static uint8_t* const Piece = ChunkBuffer + 4 * Crc32TableLength;
enum : uint16_t { PieceSize = sizeof ChunkBuffer - 4 * Crc32TableLength }; // 15,360

// Header buffer elements: the file offset plus one.
enum : uint16_t {
    RecordIndex = RecordOffset + 1,
    FillEndIndex = HeaderOffset + 1, // the first element behind the fill
};
static_assert(RecordLength % 4 == 0 && RecordFirstLength % 4 == 0 &&
              (HeaderOffset - RecordOffset) % 4 == 0);

static uint32_t RecordField(uint16_t field) {
    return static_cast<uint32_t>(HeaderLong(RecordIndex + field));
}

// CRC-32 of n header buffer elements from element k on.
static uint32_t HeaderBufferCrc(uint16_t k, uint16_t n) {
    uint32_t crc = Crc32Start;
    while (n > 0) {
        uint16_t m = n > PieceSize ? uint16_t(PieceSize) : n;
        FarBufferCopy(k, Piece, m);
        crc = Crc32Update(CrcTable, crc, Piece, m, 0);
        k += m;
        n -= m;
    }
    return crc ^ Crc32FinalXor;
}

// How much of the fill is in use: the bytes from its start up to its last
// byte that is not zero, the mark left out, rounded up to whole longs; 0 for
// a fill of zeros in front of the mark.
static uint16_t FillUsed() {
    uint16_t k = FillEndIndex - 4; // the last long holds the mark in its top byte
    if (static_cast<uint32_t>(HeaderLong(k)) << 8) return k + 4 - RecordIndex;
    while (k > RecordIndex && HeaderLong(k - 4) == 0) k -= 4;
    return k - RecordIndex;
}

static uint8_t Mark() {
    return HeaderByte(FillMarkOffset + 1);
}

bool RecordPresent() {
    return FillUsed() != 0 || Mark() != 0;
}

// The payload check: the entry read next (1-19, 0 when nothing is
// pending), its bytes not yet read and the CRC of those read.
static uint8_t CheckEntry;
static int32_t CheckLeft;
static uint32_t CheckCrc;

bool RecordVerified() {
    CheckEntry = 0;
    if (Mark() != 0 && Mark() != FillMark) return false;
    uint16_t used = FillUsed();
    // A record of the first form ends at its own check; its length field is
    // zero, as the fill was.
    uint32_t length = RecordField(RecordLengthField);
    if (length == 0)
        length = RecordFirstLength;
    else if (length != RecordLength)
        return false;
    if (used > length) return false;
    if (RecordField(0) != RecordSignatureLow || RecordField(4) != RecordSignatureHigh) return false;
    Crc32MakeTable(CrcTable);
    if (HeaderBufferCrc(RecordIndex, RecordCheckField) != RecordField(RecordCheckField))
        return false;
    if (length == RecordLength &&
        (HeaderBufferCrc(RecordIndex, RecordFullCheckField) != RecordField(RecordFullCheckField) ||
         HeaderBufferCrc(1, ProgramCrcLength) != RecordField(RecordProgramCrcField)))
        return false;
    if (HeaderBufferCrc(HeaderOffset + 1, HeaderLength) != RecordField(RecordHeaderCrcField))
        return false;
    // The entries lie back to back from the first one on: one pass.
    DosSeek(ReleaseHandle, FirstEntryOffset);
    Crc32PassBegin();
    CheckEntry = 1;
    CheckLeft = EntrySize(1);
    CheckCrc = Crc32Start;
    return true;
}

bool PayloadCheckPending() {
    return CheckEntry != 0;
}

// The check is over, with the result ok.
static bool CheckDone(bool ok) {
    CheckEntry = 0;
    Crc32PassEnd();
    return ok;
}

bool PayloadCheckPiece() {
    if (CheckEntry == 0) return true;
    if (CheckLeft > 0) {
        uint8_t key = HeaderByte(EntryKeyOffset(CheckEntry) + 1);
        uint16_t most = Crc32PassMost();
        bool own = most != 0; // the platform reads into memory of its own
        if (!own) most = PieceSize;
        uint16_t n = CheckLeft > most ? most : static_cast<uint16_t>(CheckLeft);
        if (own) {
            if (Crc32PassRead(ReleaseHandle, n, CheckCrc, key) != n) return CheckDone(false);
        } else {
            if (DosRead(ReleaseHandle, n, Piece) != n) return CheckDone(false);
            CheckCrc = Crc32Update(CrcTable, CheckCrc, Piece, n, key);
        }
        CheckLeft -= n;
    }
    // The entry is through: compare, and go on to the next one that has bytes
    // to read (empty ones are compared on the way).
    while (CheckLeft <= 0) {
        if ((CheckCrc ^ Crc32FinalXor) != RecordField(RecordEntryCrcField + 4 * (CheckEntry - 1)))
            return CheckDone(false);
        if (CheckEntry == ReleaseEntryCount) return CheckDone(true);
        ++CheckEntry;
        CheckLeft = EntrySize(CheckEntry);
        CheckCrc = Crc32Start;
    }
    return true;
}

bool PayloadCheckFinished() {
    while (PayloadCheckPending())
        if (!PayloadCheckPiece()) return false;
    return true;
}
