// Release images as mkrelease builds and checks them: the executable part
// with its key block, the verification record in the fill, the scrambled
// payload header and the scrambled entries. Shared by the tool and the
// tests.
#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "release/consts.h"
#include "release/record.h"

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

// The little-endian 32-bit value at offset at of b.
int32_t GetLong(const Bytes& b, size_t at);
// b begins as an MZ program does ("MZ" or "ZM").
bool IsMz(const Bytes& b);

// Release name i (1-19) as a string.
std::string NameOf(int i);

// The project's own small MZ program: under DOS it says that the image needs
// the installer and exits with code 1.
Bytes DefaultStub();

// "" when program can run in front of a release: an MZ program ("MZ" or
// "ZM") with a whole MZ header, its header and relocation table within the
// file, not cut short of the size its header declares (unless that is the
// executable part's 32,000 bytes, as for a program made for releases), and at most
// MaxProgramSize bytes. Otherwise what is wrong with it.
std::string CheckProgram(const Bytes& program);

// An MZ program's header is made to declare the whole executable part as its
// image (pages and last-page bytes); anything else passes unchanged.
void PatchMz(Bytes& program);

// The 512 bytes of the key block, none of them 0: from rng, or derived from
// the inputs (the program and the files), so that the same inputs give the
// same image. The key block keys the scrambling; it is no secret.
Bytes RandomKeys(std::mt19937& rng);
Bytes DerivedKeys(const Bytes& program, const Files& files);

// The first 46,000 bytes: the program (patched), zeros, the key block, and
// the zero fill. False with a reason when the program is longer than
// MaxProgramSize. The second form takes random key bytes from rng.
bool MakePrefix(const Bytes& program, const Bytes& keys, Bytes& prefix, std::string* why);
bool MakePrefix(const Bytes& program, std::mt19937& rng, Bytes& prefix, std::string* why);

// The header of a valid release of these files.
Header LayoutFor(const Files& files);

Bytes EncodeHeader(const Header& h); // 403 plain bytes
Header DecodeHeader(const Bytes& plain);

// CRC-32 (zlib's) of data, each byte XORed with key first.
uint32_t Crc32Of(const uint8_t* data, size_t n, uint8_t key = 0);
uint32_t Crc32Of(const Bytes& data);

// The 104 bytes of the verification record of a plain header, the files and
// the executable part (whose first ProgramCrcLength bytes it covers).
Bytes EncodeRecord(const Bytes& plainHeader, const Files& files, const Bytes& executablePart);

// prefix (46,000 bytes) with the verification record and the mark written
// into its fill, then the header and the files back to back, each scrambled with its
// key bytes from prefix. The header is taken as given, so a test can
// describe the files wrongly on purpose; the record holds the CRC-32 values
// of that header and of the files.
Bytes Assemble(const Bytes& prefix, const Header& h, const Files& files);

// A valid image of files behind program, with key bytes from seed.
Bytes Build(const Bytes& program, const Files& files, uint32_t seed);

// The 403 header bytes of image unscrambled; empty when the image is shorter
// than 46,403 bytes.
Bytes PlainHeader(const Bytes& image);

// Entry i's plain bytes (1-19) as the plain header of a valid image lays them out.
Bytes EntryBytes(const Bytes& image, const Header& h, int i);

// ---- checks (check.cpp) ----------------------------------------------------

// The length of the verification record that a valid image holds:
// RecordLength, RecordFirstLength for a record of the first form (made
// before the executable part was covered), 0 for a fill of zeros alone.
int RecordLengthOf(const Bytes& image);
bool HasRecord(const Bytes& image); // RecordLengthOf(image) != 0

// "" when image is a valid release, otherwise what is wrong with it. An
// image whose fill is all zero has no record: its total size must be the
// file's and each entry must lie inside the file, nothing more. Any other
// fill must be a verification record right in every field, zeros behind it
// and the mark (0x5A, or 0) in its last byte; the executable part (MZ,
// declaring 32,000 bytes) and the header's names and layout are then checked
// too. The installer refuses just these.
std::string Validate(const Bytes& image);

} // namespace relimage
