// The verification record: what mkrelease writes into the zero fill between
// the executable part and the payload header, and what the installer checks
// the image against at start-up. Shared by the installer and the tools.
//
// All numbers are little-endian; the checks are CRC-32 values
// (platform/crc32.h):
//
//   Rel  Length   Field
//     0       8   the signature "TW-CRC32"
//     8       4   CRC-32 of the 403 plain header bytes
//    12  19 x 4   CRC-32 of each entry's plain bytes, entry 1 first
//    88       4   CRC-32 of the 88 record bytes before it
//    92       4   the record's length, 104
//    96       4   CRC-32 of the executable part before the key block
//                 (file offsets 0 to 31,487)
//   100       4   CRC-32 of the 100 record bytes before it
//
// The first 92 bytes are the whole record of the images made before the
// executable part was covered: their length field and everything behind it
// are zero, and they are checked as far as they reach.
//
// Behind the record, the fill's last byte (offset 45,999) is the mark
// 0x5A, with zeros between; images made before the mark have 0 there, and
// either is taken. A run of zeros that wipes the record but stops short of
// the mark so still leaves a fill that is not all zero: the image reads as
// damaged, not as one without a record.
//
// An image without a record has zeros in the whole fill, mark included, and
// its entries are not checked: only its total size against the file's and
// that each entry lies inside the file. Any other fill must hold a record
// that is right in every field, with zeros behind it up to the mark and the
// mark 0x5A or 0, and the image is then checked in full (the executable
// part, the header's names and layout, every entry).
#pragma once
#include <cstdint>

#include "release/consts.h"

constexpr int32_t RecordOffset = ExecutablePartSize; // 32,000: the start of the fill
constexpr uint16_t RecordSignatureLength = 8;
inline constexpr char RecordSignature[RecordSignatureLength] = {'T', 'W', '-', 'C',
                                                                'R', 'C', '3', '2'};
// The signature as the two little-endian longs that it makes.
constexpr uint32_t SignatureLong(uint8_t at) {
    uint32_t v = 0;
    for (uint8_t n = 4; n-- > 0;) v = v << 8 | static_cast<uint8_t>(RecordSignature[at + n]);
    return v;
}
constexpr uint32_t RecordSignatureLow = SignatureLong(0), RecordSignatureHigh = SignatureLong(4);
constexpr uint16_t RecordHeaderCrcField = 8;
constexpr uint16_t RecordEntryCrcField = 12;
constexpr uint16_t RecordCheckField = RecordEntryCrcField + 4 * ReleaseEntryCount; // 88
constexpr uint16_t RecordFirstLength = RecordCheckField + 4;                       // 92
constexpr uint16_t RecordLengthField = RecordFirstLength;                          // 92
constexpr uint16_t RecordProgramCrcField = RecordLengthField + 4;                  // 96
constexpr uint16_t RecordFullCheckField = RecordProgramCrcField + 4;               // 100
constexpr uint16_t RecordLength = RecordFullCheckField + 4;                        // 104
// The part of the file that the program's CRC-32 covers: everything in
// front of the key block. The key bytes that are used are covered through
// the header and the entries that they unscramble.
constexpr int32_t ProgramCrcLength = KeyBlockStart; // 31,488
static_assert(RecordOffset + RecordLength <= HeaderOffset);
// The fill's last byte behind a record.
constexpr int32_t FillMarkOffset = HeaderOffset - 1; // 45,999
constexpr uint8_t FillMark = 0x5A;
static_assert(RecordOffset + RecordLength < FillMarkOffset);
