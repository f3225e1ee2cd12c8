#include "signzip/signature.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "release/signature.h"

namespace signzip {

namespace {

constexpr uint32_t EndRecordMagic = 0x06054B50;
constexpr int64_t EndRecordSize = 22; // up to and including the comment length

uint32_t Le(const Bytes& a, int64_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes; i-- > 0;) v = v << 8 | a[at + i];
    return v;
}

// The lanes over the first length bytes, chunk by chunk as the installer
// reads them.
CrcLanes LanesOver(const Bytes& archive, int32_t length) {
    CrcLanes lanes;
    LanesStart(lanes);
    for (int32_t done = 0; done < length;) {
        uint16_t n = static_cast<uint16_t>(std::min<int32_t>(length - done, IntegrityChunkSize));
        LanesChunk(lanes, archive.data() + done, n);
        done += n;
    }
    return lanes;
}

} // namespace

int64_t FindEndRecord(const Bytes& archive) {
    int64_t size = static_cast<int64_t>(archive.size());
    for (int64_t at = size - EndRecordSize; at >= 0 && at >= size - EndRecordSize - 0xFFFF; --at)
        if (Le(archive, at, 4) == EndRecordMagic &&
            at + EndRecordSize + Le(archive, at + 20, 2) == size)
            return at;
    return -1;
}

std::string SignatureComment(int32_t testedLength, const uint16_t lanes[4]) {
    char text[CommentLength + 1];
    std::snprintf(text, sizeof text, "SIG: %05X%04X%04X%04X%04X%s",
                  static_cast<unsigned>(testedLength + LengthAdjustment), lanes[0], lanes[1],
                  lanes[2], lanes[3], " Tarnwick 1.50 release - please keep intact.");
    return text;
}

SignResult Sign(Bytes& archive) {
    int64_t end = FindEndRecord(archive);
    if (end < 0) return SignResult::NotZip;
    int64_t tested = end + EndRecordSize;
    if (tested > LongestTestedPart) return SignResult::TooLong;
    archive.resize(tested);
    archive[tested - 2] = CommentLength & 0xFF;
    archive[tested - 1] = CommentLength >> 8;
    CrcLanes lanes = LanesOver(archive, static_cast<int32_t>(tested));
    std::string comment = SignatureComment(static_cast<int32_t>(tested), lanes.value);
    archive.insert(archive.end(), comment.begin(), comment.end());
    return SignResult::Signed;
}

bool Passes(const Bytes& archive) {
    if (archive.size() < SignatureOffsetFromEnd || archive.size() > 0x7FFFFFFF) return false;
    int32_t size = static_cast<int32_t>(archive.size());
    const char* signature =
        reinterpret_cast<const char*>(archive.data() + size - SignatureOffsetFromEnd);
    int32_t tested = SignatureTestedLength(signature, size);
    return SignatureMatches(signature, LanesOver(archive, tested));
}

std::string WhyFailed(const Bytes& tail, int64_t size) {
    const std::string resign = " (signzip ARCHIVE signs it)";
    if (size < SignatureOffsetFromEnd)
        return "it is " + std::to_string(size) +
               " bytes long, shorter than the 70-byte comment of a signature" + resign;
    int64_t end = FindEndRecord(tail);
    if (end < 0)
        return "no ZIP end record ends it, so it has no signature in its comment: not a ZIP "
               "archive, or cut short or added to behind its end";
    uint32_t comment = Le(tail, end + 20, 2);
    if (comment != CommentLength)
        return "its ZIP comment is " + std::to_string(comment) +
               " bytes long, not the 70 of a signature: it was never signed" + resign;
    const char* signature =
        reinterpret_cast<const char*>(tail.data() + tail.size() - CommentLength);
    if (std::string(signature, 5) != "SIG: ")
        return "its ZIP comment holds no signature (it does not begin with \"SIG: \")" + resign;
    int64_t covers =
        static_cast<int64_t>(HexToLong(signature + SignatureLengthField, 5)) - LengthAdjustment;
    if (covers != size - SignatureOffsetFromEnd)
        return "the signature is for " + std::to_string(covers) + " bytes before it, and " +
               std::to_string(size - SignatureOffsetFromEnd) +
               " stand there: the archive changed in length after it was signed";
    return "the signature does not match the archive's content: it changed after it was signed";
}

CheckResult CheckFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) return CheckResult::Unreadable;
    long size = std::ftell(file.get());
    if (size < 0) return CheckResult::Unreadable;
    if (size < SignatureOffsetFromEnd || size > 0x7FFFFFFF) return CheckResult::Failed;
    char signature[SignatureReadLength];
    if (std::fseek(file.get(), size - SignatureOffsetFromEnd, SEEK_SET) != 0 ||
        std::fread(signature, 1, SignatureReadLength, file.get()) != SignatureReadLength)
        return CheckResult::Unreadable;
    int32_t tested = SignatureTestedLength(signature, static_cast<int32_t>(size));
    // Chunk by chunk as the installer reads, in one buffer of its size.
    std::rewind(file.get());
    static uint8_t chunk[IntegrityChunkSize];
    CrcLanes lanes;
    LanesStart(lanes);
    for (int32_t done = 0; done < tested;) {
        size_t want = static_cast<size_t>(std::min<int32_t>(tested - done, IntegrityChunkSize));
        if (std::fread(chunk, 1, want, file.get()) != want) return CheckResult::Unreadable;
        LanesChunk(lanes, chunk, static_cast<uint16_t>(want));
        done += static_cast<int32_t>(want);
    }
    return SignatureMatches(signature, lanes) ? CheckResult::Passed : CheckResult::Failed;
}

} // namespace signzip
