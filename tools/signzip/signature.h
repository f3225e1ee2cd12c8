// The integrity signature of a release archive: where it goes in the ZIP
// comment, how it is made, and the installer's test of it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "release/consts.h"

namespace signzip {

using Bytes = std::vector<uint8_t>;

// The comment that holds the signature: exactly the last 70 bytes of a
// signed archive, so that the signature's 65 characters start at its first.
constexpr uint16_t CommentLength = 70;
// The stored length has five hexadecimal digits: the longest tested part
// whose stored length fits.
constexpr int32_t LongestTestedPart = 0xFFFFF - LengthAdjustment;

// Offset of the end-of-central-directory record whose comment runs exactly
// to the end of the archive, or -1 when there is none.
int64_t FindEndRecord(const Bytes& archive);

// The comment text for a tested part of that length and those lane values.
std::string SignatureComment(int32_t testedLength, const uint16_t lanes[4]);

enum class SignResult { Signed, NotZip, TooLong };
// Replaces the archive's comment by the signature of everything before it.
SignResult Sign(Bytes& archive);

// The installer's test on the archive's bytes: the signature at Size - 70,
// the tested length, the four lanes over chunks of 16,384 bytes.
bool Passes(const Bytes& archive);

// Why an archive of size bytes whose last bytes are tail (at least the
// last 65,557, or all of it) fails the test: no signature at all, one for
// another length, or one that its content no longer matches.
std::string WhyFailed(const Bytes& tail, int64_t size);
// The longest tail WhyFailed looks at: the end record with the longest
// comment.
constexpr int64_t LongestTail = 22 + 0xFFFF;

enum class CheckResult { Passed, Failed, Unreadable };
// The same test on the archive file, read in chunks of 16,384 bytes as the
// installer reads it: constant memory whatever the archive's size.
CheckResult CheckFile(const std::string& path);

} // namespace signzip
