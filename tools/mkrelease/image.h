// Release images as mkrelease builds and checks them: the executable part
// with its key block, the scrambled payload header and the scrambled
// entries. Shared by the tool and the tests.
#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "release/consts.h"

namespace relimage {

using Bytes = std::vector<uint8_t>;
using Files = std::array<Bytes, ReleaseEntryCount>;

// A program put in front must end before the key block.
constexpr int32_t MaxProgramSize = KeyBlockStart;

// The plain payload header. Entry k of each array is entry k + 1.
struct Header {
    int32_t total = 0;
    std::array<std::string, ReleaseEntryCount> names;
    std::array<int32_t, ReleaseEntryCount> sizes{};
    std::array<int32_t, ReleaseEntryCount> offsets{};
};

// Release name i (1-19) as a string.
std::string NameOf(int i);

// The project's own small MZ program: under DOS it says that the image needs
// the installer and exits with code 1.
Bytes DefaultStub();

// An MZ program's header is made to declare the whole executable part as its
// image (pages and last-page bytes); anything else passes unchanged.
void PatchMz(Bytes& program);

// The first 46,000 bytes: the program (patched), zeros, the key block filled
// with random bytes that are never 0, and the zero fill. False with a reason
// when the program is longer than MaxProgramSize.
bool MakePrefix(const Bytes& program, std::mt19937& rng, Bytes& prefix, std::string* why);

// The header of a valid release of these files.
Header LayoutFor(const Files& files);

Bytes EncodeHeader(const Header& h); // 403 plain bytes
Header DecodeHeader(const Bytes& plain);

// prefix (46,000 bytes), then the header and the files back to back, each
// scrambled with its key bytes from prefix. The header is taken as given,
// so a test can describe the files wrongly on purpose.
Bytes Assemble(const Bytes& prefix, const Header& h, const Files& files);

// A valid image of files behind program, with key bytes from seed.
Bytes Build(const Bytes& program, const Files& files, uint32_t seed);

// The 403 header bytes of image unscrambled; empty when the image is shorter
// than 46,403 bytes.
Bytes PlainHeader(const Bytes& image);

// "" when image is a valid release, otherwise what is wrong with it.
std::string Validate(const Bytes& image);

} // namespace relimage
