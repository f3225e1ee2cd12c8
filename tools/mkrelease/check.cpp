// Checking release images: the verification record in the fill, the
// executable part, the header's names and layout.
#include <cstdio>
#include <cstring>
#include <string>

#include "mkrelease/image.h"

namespace relimage {

namespace {

// How much of the fill is in use: up to its last byte that is not zero,
// the mark in its last byte left out.
size_t FillUsed(const Bytes& image) {
    size_t used = FillMarkOffset - RecordOffset;
    while (used > 0 && image[RecordOffset + used - 1] == 0) --used;
    return used;
}

// The fill holds anything but zeros.
bool FillInUse(const Bytes& image) {
    return FillUsed(image) != 0 || image[FillMarkOffset] != 0;
}

} // namespace

int RecordLengthOf(const Bytes& image) {
    if (!FillInUse(image)) return 0;
    return GetLong(image, RecordOffset + RecordLengthField) == 0 ? RecordFirstLength : RecordLength;
}

bool HasRecord(const Bytes& image) {
    return RecordLengthOf(image) != 0;
}

namespace {

std::string Hex(uint32_t v) {
    char t[9];
    std::snprintf(t, sizeof t, "%08x", v);
    return t;
}

// "" when the fill is all zero, or holds a record that matches the image
// (its header valid) with zeros behind it.
std::string CheckFill(const Bytes& image, const Bytes& plain, const Header& h) {
    size_t used = FillUsed(image);
    uint8_t mark = image[FillMarkOffset];
    if (mark != 0 && mark != FillMark)
        return "the fill's last byte at offset " + std::to_string(FillMarkOffset) + " is " +
               std::to_string(mark) + ", neither the mark " + std::to_string(FillMark) +
               " behind a verification record nor 0";
    const uint8_t* r = &image[RecordOffset];
    Bytes record(r, r + RecordLength);
    const std::string at = " at offset " + std::to_string(RecordOffset);
    int32_t length = GetLong(record, RecordLengthField);
    if (length != 0 && length != RecordLength)
        return "the verification record" + at + " gives its length as " + std::to_string(length) +
               ", not " + std::to_string(RecordLength) + " (or 0 for the first form of " +
               std::to_string(RecordFirstLength) + " bytes)";
    size_t end = length ? RecordLength : RecordFirstLength;
    if (used > end)
        return "fill byte at offset " + std::to_string(RecordOffset + used - 1) +
               " is not zero (the verification record" + at + " ends at " +
               std::to_string(RecordOffset + end) + ")";
    if (std::memcmp(r, RecordSignature, RecordSignatureLength) != 0)
        return "the fill is not zero, and the verification record" + at + " has no signature " +
               std::string(RecordSignature, RecordSignatureLength);
    uint32_t check = Crc32Of(r, RecordCheckField);
    if (check != static_cast<uint32_t>(GetLong(record, RecordCheckField)))
        return "the verification record is damaged (its CRC-32 is " + Hex(check) + ", it says " +
               Hex(static_cast<uint32_t>(GetLong(record, RecordCheckField))) + ")";
    if (length) {
        check = Crc32Of(r, RecordFullCheckField);
        if (check != static_cast<uint32_t>(GetLong(record, RecordFullCheckField)))
            return "the verification record is damaged (the CRC-32 of its first " +
                   std::to_string(RecordFullCheckField) + " bytes is " + Hex(check) + ", it says " +
                   Hex(static_cast<uint32_t>(GetLong(record, RecordFullCheckField))) + ")";
        uint32_t program = Crc32Of(image.data(), ProgramCrcLength);
        uint32_t want = static_cast<uint32_t>(GetLong(record, RecordProgramCrcField));
        if (program != want)
            return "the executable part (offsets 0 to " + std::to_string(ProgramCrcLength - 1) +
                   ") has the CRC-32 " + Hex(program) + ", the verification record says " +
                   Hex(want);
    }
    uint32_t header = Crc32Of(plain);
    if (header != static_cast<uint32_t>(GetLong(record, RecordHeaderCrcField)))
        return "the header's CRC-32 is " + Hex(header) + ", the verification record says " +
               Hex(static_cast<uint32_t>(GetLong(record, RecordHeaderCrcField)));
    for (int i = 1; i <= ReleaseEntryCount; ++i) {
        uint32_t crc = Crc32Of(EntryBytes(image, h, i));
        uint32_t want = static_cast<uint32_t>(GetLong(record, RecordEntryCrcField + 4 * (i - 1)));
        if (crc != want)
            return "entry " + std::to_string(i) + " (" + NameOf(i) + ") has the CRC-32 " +
                   Hex(crc) + ", the verification record says " + Hex(want);
    }
    return "";
}

} // namespace

namespace {

// An image without a record: the total size is the file's, each entry lies
// inside the file.
std::string CheckEntriesInside(const Bytes& image, const Header& h) {
    if (static_cast<uint64_t>(h.total) != image.size())
        return "the total size is " + std::to_string(h.total) + ", the file has " +
               std::to_string(image.size()) + " bytes";
    for (int k = 0; k < ReleaseEntryCount; ++k) {
        std::string entry = "entry " + std::to_string(k + 1);
        if (h.sizes[k] < 0) return entry + " has a negative size";
        if (h.offsets[k] < 0 || int64_t(h.offsets[k]) + h.sizes[k] > int64_t(image.size()))
            return entry + " (offset " + std::to_string(h.offsets[k]) + ", " +
                   std::to_string(h.sizes[k]) + " bytes) does not lie inside the file of " +
                   std::to_string(image.size()) + " bytes";
    }
    return "";
}

} // namespace

std::string Validate(const Bytes& image) {
    Bytes plain = PlainHeader(image);
    if (plain.empty()) return "shorter than " + std::to_string(HeaderReadLength) + " bytes";
    if (!FillInUse(image)) return CheckEntriesInside(image, DecodeHeader(plain));
    if (!IsMz(image)) return "the executable part is not an MZ program";
    uint32_t declared = (image[4] | image[5] << 8) * 512u;
    if (image[2] | image[3] << 8) declared -= 512 - ((image[2] | image[3] << 8) % 512);
    if (declared != static_cast<uint32_t>(ExecutablePartSize))
        return "the executable part's MZ header declares " + std::to_string(declared) +
               " bytes, not " + std::to_string(ExecutablePartSize);
    Header h = DecodeHeader(plain);
    int64_t end = FirstEntryOffset;
    for (int k = 0; k < ReleaseEntryCount; ++k) {
        const ReleaseName& want = ReleaseNames[k];
        const uint8_t* got = &plain[HeaderNamesField + HeaderNameFieldLength * k];
        std::string entry = "entry " + std::to_string(k + 1);
        if (got[0] != want.len || std::memcmp(got + 1, want.text, 12) != 0)
            return entry + " is not named " + NameOf(k + 1);
        if (h.offsets[k] != end)
            return entry + " lies at offset " + std::to_string(h.offsets[k]) + ", not at " +
                   std::to_string(end);
        if (h.sizes[k] < 0) return entry + " has a negative size";
        end += h.sizes[k];
    }
    if (end != h.total)
        return "the entries end at " + std::to_string(end) + ", the total size is " +
               std::to_string(h.total);
    if (static_cast<uint64_t>(h.total) != image.size())
        return "the total size is " + std::to_string(h.total) + ", the file has " +
               std::to_string(image.size()) + " bytes";
    return CheckFill(image, plain, h);
}

} // namespace relimage
