// Building and checking release images.
#include "mkrelease/image.h"

#include <cstring>

namespace relimage {

namespace {

void PutLong(Bytes& b, size_t at, int32_t v) {
    for (int n = 0; n < 4; ++n) b[at + n] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> 8 * n);
}

int32_t GetLong(const Bytes& b, size_t at) {
    uint32_t v = 0;
    for (int n = 3; n >= 0; --n) v = v << 8 | b[at + n];
    return static_cast<int32_t>(v);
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

} // namespace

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

void PatchMz(Bytes& program) {
    if (program.size() < 28) return;
    bool mz = (program[0] == 'M' && program[1] == 'Z') || (program[0] == 'Z' && program[1] == 'M');
    if (!mz) return;
    program[2] = MzLastPageBytes & 0xFF;
    program[3] = MzLastPageBytes >> 8;
    program[4] = MzPages & 0xFF;
    program[5] = MzPages >> 8;
}

bool MakePrefix(const Bytes& program, std::mt19937& rng, Bytes& prefix, std::string* why) {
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
    std::uniform_int_distribution<int> keyByte(1, 255);
    for (int32_t k = 0; k < KeyBlockSize; ++k)
        prefix[KeyBlockStart + k] = static_cast<uint8_t>(keyByte(rng));
    return true;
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

Bytes Assemble(const Bytes& prefix, const Header& h, const Files& files) {
    Bytes image = prefix;
    image.resize(HeaderOffset, 0);
    Bytes plain = EncodeHeader(h);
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

std::string Validate(const Bytes& image) {
    Bytes plain = PlainHeader(image);
    if (plain.empty()) return "shorter than " + std::to_string(HeaderReadLength) + " bytes";
    for (int32_t f = ExecutablePartSize; f < HeaderOffset; ++f)
        if (image[f] != 0) return "fill byte at offset " + std::to_string(f) + " is not zero";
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
    return "";
}

} // namespace relimage
