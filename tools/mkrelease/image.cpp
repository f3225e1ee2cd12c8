// Building and reading release images (their checks: check.cpp).
#include "mkrelease/image.h"

#include <algorithm>
#include <cstring>

#include "platform/crc32.h"

namespace relimage {

namespace {

void PutLong(Bytes& b, size_t at, int32_t v) {
    for (int n = 0; n < 4; ++n) b[at + n] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8 * n);
}

// The MZ header declares the image as pages of 512 bytes, the last one
// holding this many.
constexpr uint16_t MzLastPageBytes = ExecutablePartSize % 512;
constexpr uint16_t MzPages = (ExecutablePartSize + 511) / 512;

// The stub: a 32-byte MZ header, then
//   push cs / pop ds / mov dx,message / mov ah,9 / int 21h / mov ax,4C01h / int 21h
// and the message. Its stack lies in the 256 bytes behind the image.
const uint8_t StubHeader[32] = {
    'M',
    'Z',
    MzLastPageBytes & 0xFF,
    MzLastPageBytes >> 8,
    MzPages & 0xFF,
    MzPages >> 8,
    0,
    0, // relocations
    2,
    0, // header paragraphs
    0x10,
    0, // minimum allocation: 256 bytes of stack
    0x10,
    0, // maximum allocation
    0xCE,
    0x07, // SS: the paragraph right behind the 31,968-byte load module
    0x00,
    0x01, // SP
    0,
    0, // checksum
    0,
    0,
    0,
    0, // CS:IP 0000:0000
    0x1C,
    0, // relocation table
    0,
    0, // overlay
    0,
    0,
    0,
    0,
};
const uint8_t StubCode[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09,
                            0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
const char StubMessage[] = "This release image needs the Tarnwick installer.\r\n$";

// The fixed part of an MZ header, up to the relocation table's offset.
constexpr size_t MzHeaderLength = 28;

const uint32_t* CrcTable() {
    static uint32_t table[Crc32TableLength];
    static bool made = (Crc32MakeTable(table), true);
    (void)made;
    return table;
}

} // namespace

int32_t GetLong(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (int n = 3; n >= 0; --n) v = v << 8 | b[at + n];
    return static_cast<int32_t>(v);
}

bool IsMz(const Bytes& b) {
    return b.size() >= 2 && ((b[0] == 'M' && b[1] == 'Z') || (b[0] == 'Z' && b[1] == 'M'));
}

std::string NameOf(int i) {
    const ReleaseName& n = ReleaseNames[i - 1];
    return std::string(n.text, n.len);
}

Bytes DefaultStub() {
    Bytes b;
    for (uint8_t c : StubHeader) b.push_back(c);
    for (uint8_t c : StubCode) b.push_back(c);
    for (const char* m = StubMessage; *m; ++m) b.push_back(static_cast<uint8_t>(*m));
    return b;
}

std::string CheckProgram(const Bytes& program) {
    const size_t size = program.size();
    if (!IsMz(program)) return "it is not an MZ program (it does not start with \"MZ\")";
    if (size < MzHeaderLength)
        return "it has " + std::to_string(size) + " bytes, fewer than the " +
               std::to_string(MzHeaderLength) + " of an MZ header";
    auto word = [&](size_t at) {
        return static_cast<uint32_t>(program[at] | program[at + 1] << 8);
    };
    uint32_t headerBytes = word(8) * 16, relocEnd = word(0x18) + word(6) * 4;
    uint32_t declared = word(4) * 512 - (word(2) ? 512 - word(2) % 512 : 0);
    if (headerBytes < MzHeaderLength || headerBytes > size)
        return "its MZ header declares a header of " + std::to_string(headerBytes) +
               " bytes, and the file has " + std::to_string(size);
    if (word(6) != 0 && relocEnd > headerBytes)
        return "its relocation table ends at offset " + std::to_string(relocEnd) +
               ", behind its header of " + std::to_string(headerBytes) + " bytes";
    if (word(4) == 0 || declared < headerBytes)
        return "its MZ header declares an image of " + std::to_string(declared) +
               " bytes, no more than its header";
    // A program made for release images declares the executable part
    // already; any other that declares more than the file holds is cut short.
    if (declared > size && declared != static_cast<uint32_t>(ExecutablePartSize))
        return "its MZ header declares " + std::to_string(declared) + " bytes, the file has only " +
               std::to_string(size) + ": it is cut short";
    if (size > static_cast<size_t>(MaxProgramSize))
        return "it has " + std::to_string(size) +
               " bytes; it must end before the key block at offset " +
               std::to_string(MaxProgramSize);
    return "";
}

void PatchMz(Bytes& program) {
    if (program.size() < 28 || !IsMz(program)) return;
    program[2] = MzLastPageBytes & 0xFF;
    program[3] = MzLastPageBytes >> 8;
    program[4] = MzPages & 0xFF;
    program[5] = MzPages >> 8;
}

Bytes RandomKeys(std::mt19937& rng) {
    // mt19937's output is the same everywhere; a distribution's is not.
    Bytes keys(KeyBlockSize);
    for (uint8_t& k : keys) k = static_cast<uint8_t>(1 + rng() % 255);
    return keys;
}

Bytes DerivedKeys(const Bytes& program, const Files& files) {
    // The seed: CRC-32 of the program, then of each file's size (4 bytes,
    // little-endian) and contents, one after the other.
    Bytes inputs = program;
    for (const Bytes& f : files) {
        for (int n = 0; n < 4; ++n) inputs.push_back(static_cast<uint8_t>(f.size() >> 8 * n));
        inputs.insert(inputs.end(), f.begin(), f.end());
    }
    std::mt19937 rng(Crc32Of(inputs));
    return RandomKeys(rng);
}

bool MakePrefix(const Bytes& program, const Bytes& keys, Bytes& prefix, std::string* why) {
    if (program.size() > static_cast<size_t>(MaxProgramSize)) {
        if (why)
            *why = "the program has " + std::to_string(program.size()) +
                   " bytes; it must end before the key block at offset " +
                   std::to_string(MaxProgramSize);
        return false;
    }
    Bytes patched = program;
    PatchMz(patched);
    prefix.assign(HeaderOffset, 0);
    std::copy(patched.begin(), patched.end(), prefix.begin());
    std::copy(keys.begin(), keys.begin() + KeyBlockSize, prefix.begin() + KeyBlockStart);
    return true;
}

bool MakePrefix(const Bytes& program, std::mt19937& rng, Bytes& prefix, std::string* why) {
    return MakePrefix(program, RandomKeys(rng), prefix, why);
}

Header LayoutFor(const Files& files) {
    Header h;
    int32_t at = FirstEntryOffset;
    for (int k = 0; k < ReleaseEntryCount; ++k) {
        h.names[k] = NameOf(k + 1);
        h.sizes[k] = static_cast<int32_t>(files[k].size());
        h.offsets[k] = at;
        at += h.sizes[k];
    }
    h.total = at;
    return h;
}

Bytes EncodeHeader(const Header& h) {
    Bytes b(HeaderLength, 0);
    PutLong(b, HeaderTotalField, h.total);
    for (int k = 0; k < ReleaseEntryCount; ++k) {
        size_t at = HeaderNamesField + HeaderNameFieldLength * k;
        size_t len = std::min<size_t>(h.names[k].size(), 12);
        b[at] = static_cast<uint8_t>(len);
        std::memcpy(&b[at + 1], h.names[k].data(), len);
        PutLong(b, HeaderSizesField + 4 * k, h.sizes[k]);
        PutLong(b, HeaderOffsetsField + 4 * k, h.offsets[k]);
    }
    return b;
}

Header DecodeHeader(const Bytes& plain) {
    Header h;
    h.total = GetLong(plain, HeaderTotalField);
    for (int k = 0; k < ReleaseEntryCount; ++k) {
        size_t at = HeaderNamesField + HeaderNameFieldLength * k;
        size_t len = std::min<size_t>(plain[at], 12);
        h.names[k].assign(reinterpret_cast<const char*>(&plain[at + 1]), len);
        h.sizes[k] = GetLong(plain, HeaderSizesField + 4 * k);
        h.offsets[k] = GetLong(plain, HeaderOffsetsField + 4 * k);
    }
    return h;
}

uint32_t Crc32Of(const uint8_t* data, size_t n, uint8_t key) {
    uint32_t crc = Crc32Start;
    for (size_t at = 0; at < n; at += 32768)
        crc = Crc32Reference(CrcTable(), crc, data + at,
                             static_cast<uint16_t>(std::min<size_t>(n - at, 32768)), key);
    return crc ^ Crc32FinalXor;
}

uint32_t Crc32Of(const Bytes& data) {
    return Crc32Of(data.data(), data.size());
}

Bytes EncodeRecord(const Bytes& plainHeader, const Files& files, const Bytes& executablePart) {
    Bytes r(RecordLength, 0);
    std::memcpy(r.data(), RecordSignature, RecordSignatureLength);
    PutLong(r, RecordHeaderCrcField, static_cast<int32_t>(Crc32Of(plainHeader)));
    for (int k = 0; k < ReleaseEntryCount; ++k)
        PutLong(r, RecordEntryCrcField + 4 * k, static_cast<int32_t>(Crc32Of(files[k])));
    PutLong(r, RecordCheckField, static_cast<int32_t>(Crc32Of(r.data(), RecordCheckField)));
    PutLong(r, RecordLengthField, RecordLength);
    PutLong(r, RecordProgramCrcField,
            static_cast<int32_t>(Crc32Of(executablePart.data(), ProgramCrcLength)));
    PutLong(r, RecordFullCheckField, static_cast<int32_t>(Crc32Of(r.data(), RecordFullCheckField)));
    return r;
}

Bytes Assemble(const Bytes& prefix, const Header& h, const Files& files) {
    Bytes image = prefix;
    image.resize(HeaderOffset, 0);
    Bytes plain = EncodeHeader(h);
    Bytes record = EncodeRecord(plain, files, image);
    std::copy(record.begin(), record.end(), image.begin() + RecordOffset);
    image[FillMarkOffset] = FillMark;
    for (int32_t r = 0; r < HeaderLength; ++r)
        image.push_back(plain[r] ^ image[HeaderOffset + r - HeaderKeyDistance]);
    for (int k = 0; k < ReleaseEntryCount; ++k) {
        uint8_t key = image[EntryKeyOffset(static_cast<uint8_t>(k + 1))];
        for (uint8_t b : files[k]) image.push_back(b ^ key);
    }
    return image;
}

Bytes Build(const Bytes& program, const Files& files, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes prefix;
    if (!MakePrefix(program, rng, prefix, nullptr)) return {};
    return Assemble(prefix, LayoutFor(files), files);
}

Bytes PlainHeader(const Bytes& image) {
    if (image.size() < static_cast<size_t>(HeaderReadLength)) return {};
    Bytes plain(HeaderLength);
    for (int32_t r = 0; r < HeaderLength; ++r)
        plain[r] = image[HeaderOffset + r] ^ image[HeaderOffset + r - HeaderKeyDistance];
    return plain;
}

Bytes EntryBytes(const Bytes& image, const Header& h, int i) {
    uint8_t key = image[EntryKeyOffset(static_cast<uint8_t>(i))];
    Bytes b(image.begin() + h.offsets[i - 1], image.begin() + h.offsets[i - 1] + h.sizes[i - 1]);
    for (uint8_t& c : b) c ^= key;
    return b;
}

} // namespace relimage
