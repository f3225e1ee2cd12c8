// The release image: DOS handle primitives, the header buffer and the
// extraction of one release file into the current directory.
#include "release/image.h"

#include "platform/crc32.h"
#include "platform/dos.h"
#include "release/record.h"
#include "screen/frames.h"

// ---- DOS handle primitives -------------------------------------------------

int16_t DosOpen(const char* name, uint8_t mode) {
    return Int21Open(name, mode);
}

int16_t DosCreate(const char* name) {
    return Int21Create(name, DosAttrArchive);
}

void DosClose(int16_t handle) {
    Int21Close(handle);
}

void DosSeek(int16_t handle, int32_t position) {
    Int21Seek(handle, position, 0);
}

// A transfer that fails moves nothing: the error code is never a count.
static uint16_t Transferred(int32_t result) {
    return result < 0 ? 0 : static_cast<uint16_t>(result);
}

uint16_t DosRead(int16_t handle, uint16_t count, void* buffer) {
    return Transferred(Int21Read(handle, buffer, count));
}

uint16_t DosWrite(int16_t handle, uint16_t count, const void* buffer) {
    return Transferred(Int21Write(handle, buffer, count));
}

// ---- the header buffer -----------------------------------------------------

uint8_t HeaderByte(uint16_t k) {
    return FarBufferGet(k);
}

void SetHeaderByte(uint16_t k, uint8_t value) {
    FarBufferSet(k, value);
}

int32_t HeaderLong(uint16_t k) {
    return static_cast<int32_t>(FarBufferGetLong(k));
}

// Elements of the header fields: the file offset plus one.
enum : uint16_t {
    TotalSizeIndex = HeaderOffset + 1 + HeaderTotalField,
    EntrySizeIndex = HeaderOffset + 1 + HeaderSizesField,
    EntryOffsetIndex = HeaderOffset + 1 + HeaderOffsetsField,
};

int32_t HeaderTotalSize() {
    return HeaderLong(TotalSizeIndex);
}
int32_t EntrySize(uint8_t i) {
    return HeaderLong(EntrySizeIndex + 4 * (i - 1));
}
int32_t EntryOffset(uint8_t i) {
    return HeaderLong(EntryOffsetIndex + 4 * (i - 1));
}

void UnscrambleHeader() {
    for (uint16_t k = TotalSizeIndex; k <= HeaderReadLength; ++k)
        SetHeaderByte(k, HeaderByte(k) ^ HeaderByte(k - HeaderKeyDistance));
}

// ---- extraction ------------------------------------------------------------

int16_t ReleaseHandle;
int32_t ProgressTotal;
int32_t ProgressRemaining;

const StampRecord ReleaseStamp = {1992, 10, 15, 23, 0, 0};

uint16_t StampDateWord() {
    return (ReleaseStamp.year - 1980) * 512 + ReleaseStamp.month * 32 + ReleaseStamp.day;
}

uint16_t StampTimeWord() {
    return ReleaseStamp.hour * 2048 + ReleaseStamp.minute * 32 + ReleaseStamp.second / 2;
}

alignas(16) uint8_t ChunkBuffer[16384]; // its first kilobyte also holds a CRC-32 table
enum : uint16_t { ChunkSize = sizeof ChunkBuffer };

// The buffer unscrambled a word at a time, four words a round: a whole
// number of rounds fills the buffer, so the last round may pass over bytes
// behind those read, which are never written. The four XORs of a round are
// one vector operation on the host and four 32-bit ones on DOS.
using ChunkWord = uint32_t __attribute__((may_alias));
static void UnscrambleChunk(uint16_t n, uint8_t key) {
    ChunkWord keys = key * 0x01010101u;
    ChunkWord* w = reinterpret_cast<ChunkWord*>(ChunkBuffer);
    for (uint16_t rounds = (n + 15) / 16; rounds > 0; --rounds, w += 4) {
        w[0] ^= keys;
        w[1] ^= keys;
        w[2] ^= keys;
        w[3] ^= keys;
    }
}

uint32_t RecordEntryCrc(uint8_t i) {
    return static_cast<uint32_t>(HeaderLong(RecordOffset + 1 + RecordEntryCrcField + 4 * (i - 1)));
}

// Each entry's plain bytes are checked as they are written against the
// record's CRC-32 of that entry: the image may have been changed on the disk
// after it was verified.
uint32_t* ExtractCrcTable;
bool ExtractDamaged;

void EntryName(uint8_t i, char* out) {
    const ReleaseName& rn = ReleaseNames[i - 1];
    for (uint8_t n = 0; n < rn.len; ++n) out[n] = rn.text[n];
    out[rn.len] = 0;
}

// The gauge after a piece of n bytes of which put were written, a chunk at
// a time, as chunk after chunk would have moved it.
static void CountWritten(uint16_t n, uint16_t put) {
    do {
        uint16_t chunk = n > ChunkSize ? uint16_t(ChunkSize) : n;
        uint16_t p = put > chunk ? chunk : put;
        n -= chunk;
        put -= p;
        // Entries of an image without a record may cover the same bytes, so
        // more may be written than the payload holds: the count stops once
        // it reaches 0 (a full gauge) rather than run below 32 bits.
        if (ProgressRemaining > 0) ProgressRemaining -= p;
        FillGauge(GaugeCells(ProgressTotal, ProgressRemaining));
    } while (n > 0);
}

bool ExtractEntry(uint8_t i) {
    char name[13];
    EntryName(i, name);

    int16_t out = DosCreate(name);
    bool whole = out >= 0;
    DosSeek(ReleaseHandle, EntryOffset(i));
    int32_t remaining = EntrySize(i);
    uint8_t key = HeaderByte(EntryKeyOffset(i) + 1);
    uint32_t* table = ExtractCrcTable;
    uint32_t crc = Crc32Start;
    // Where the platform has memory for larger pieces, each is a whole
    // number of chunks and the bytes written are the same.
    uint16_t most = Crc32PassExtractMost();
    uint16_t piece = most ? most : uint16_t(ChunkSize);
    do {
        uint16_t n = remaining > piece ? piece
                     : remaining > 0   ? static_cast<uint16_t>(remaining)
                                       : 0;
        remaining -= n;
        uint16_t put;
        if (most) {
            uint16_t got = Crc32PassExtractRead(ReleaseHandle, n, table ? &crc : nullptr, key);
            put = Crc32PassExtractWrite(out, got);
        } else {
            uint16_t got = DosRead(ReleaseHandle, n, ChunkBuffer);
            UnscrambleChunk(got, key);
            if (table) crc = Crc32Update(table, crc, ChunkBuffer, got, 0);
            put = DosWrite(out, got, ChunkBuffer);
        }
        if (put != n) whole = false;
        CountWritten(n, put);
    } while (remaining > 0);
    if (table && (crc ^ Crc32FinalXor) != RecordEntryCrc(i)) {
        ExtractDamaged = true;
        whole = false;
    }
    // The file's bytes reach the disk before anything counts on them.
    if (out >= 0 && Int21CommitFile(out) < 0) whole = false;
    DosClose(out);

    // Only a file that was created here gets the release's date: a hidden or
    // system file of that name, which DOS would not create over, opens too.
    int16_t stamp = out >= 0 ? DosOpen(name, DosOpenReadWrite | DosShareCompat) : -1;
    if (stamp >= 0) {
        Int21SetFileTime(stamp, StampTimeWord(), StampDateWord());
        Int21CommitFile(stamp);
        DosClose(stamp);
    }
    return whole;
}
