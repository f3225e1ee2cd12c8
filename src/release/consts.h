// Constants that the installer shares with the tools that build and sign
// releases (tools/). Defined here once; both sides include this header.
#pragma once
#include <cstdint>

// ---- the release image ----------------------------------------------------

constexpr int32_t ExecutablePartSize = 32000; // the MZ program and what lies in it
constexpr int32_t HeaderOffset = 46000;       // file offset of the payload header
constexpr uint16_t HeaderLength = 403;
constexpr uint16_t HeaderReadLength = 46403; // bytes read into the header buffer
constexpr int32_t FirstEntryOffset = 46403;
constexpr uint8_t ReleaseEntryCount = 19;

// The fields of the payload header, as offsets within it: the total size,
// then for each entry a 13-byte name field, a 32-bit size and a 32-bit offset.
constexpr uint16_t HeaderTotalField = 0;
constexpr uint16_t HeaderNamesField = 4;
constexpr uint16_t HeaderNameFieldLength = 13;
constexpr uint16_t HeaderSizesField = 251;
constexpr uint16_t HeaderOffsetsField = 327;
static_assert(HeaderSizesField == HeaderNamesField + HeaderNameFieldLength * ReleaseEntryCount &&
              HeaderOffsetsField == HeaderSizesField + 4 * ReleaseEntryCount &&
              HeaderLength == HeaderOffsetsField + 4 * ReleaseEntryCount);

// The key block: the last 512 bytes of the executable part. mkrelease fills
// it with random bytes that are never 0, so every header and entry byte is
// really scrambled; a program put in front must end before it.
constexpr int32_t KeyBlockStart = 31488;
constexpr int32_t KeyBlockSize = 512;
// A header byte at file offset f is stored XOR the file byte at f - distance.
constexpr int32_t HeaderKeyDistance = HeaderOffset - KeyBlockStart; // 14,512
// Entry i (1-19) is stored XOR the file byte at this offset.
constexpr int32_t EntryKeyOffset(uint8_t i) {
    return KeyBlockStart + HeaderLength + 5 * i;
}

// The release files in entry order: a length byte and 12 characters each,
// zero behind the name, as the payload header stores them.
struct ReleaseName {
    uint8_t len;
    char text[12];
};
inline constexpr ReleaseName ReleaseNames[ReleaseEntryCount] = {
    {6, "TW.EXE"},      {10, "TWUTIL.EXE"},
    {8, "TW01.150"},    {8, "TW02.150"},
    {8, "TW03.150"},    {8, "TW04.150"},
    {8, "TW05.150"},    {10, "KITONE.ZIP"},
    {10, "KITONE.LST"}, {10, "KITTWO.ZIP"},
    {10, "KITTWO.LST"}, {12, {'Z', 'O', 'N', 'E', '-', 'O', 'N', 'E', '.', 'C', 'O', 'S'}},
    {10, "TW-USA.TXT"}, {10, "TW-EUR.TXT"},
    {10, "TW-AUS.TXT"}, {10, "TW-LIC.TXT"},
    {9, "TWNET.290"},   {10, "TWHELP.TXT"},
    {10, "TWHELP.IDX"},
};

// ---- the integrity signature of the release archive ------------------------

inline constexpr uint16_t LaneStartValue[4] = {0x1D0F, 0xC3A5, 0x5A5A, 0xE1F0};
inline constexpr uint8_t LaneSkipValue[4] = {0x11, 0x4E, 0x9B, 0xD7};
inline constexpr uint16_t LaneChunkXor[4] = {0x8005, 0x3C96, 0xA55A, 0x0FF1};
constexpr int32_t LengthAdjustment = 7;
constexpr uint16_t IntegrityChunkSize = 16384;

// ---- the scrambled lines of the splash panel --------------------------------

constexpr uint8_t BannerConstant = 0xA7;
constexpr uint8_t ClosingConstant = 0x5C;
