// The verification record: what mkrelease writes into the zero fill between
// the executable part and the payload header, and what the installer checks
// the payload against at start-up. Shared by the installer and the tools.
//
// All numbers are CRC-32 values (platform/crc32.h), little-endian:
//
//   Rel  Length   Field
//     0       8   the signature "TW-CRC32"
//     8       4   CRC-32 of the 403 plain header bytes
//    12  19 x 4   CRC-32 of each entry's plain bytes, entry 1 first
//    88       4   CRC-32 of the 88 record bytes before it
//
// An image without a record has zeros there, as in the whole fill; the
// installer tells one by its signature bytes, which are then all zero, and
// does not check it. Any other record must hold in every field.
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
constexpr uint16_t RecordLength = RecordCheckField + 4;                            // 92
static_assert(RecordOffset + RecordLength <= HeaderOffset);
