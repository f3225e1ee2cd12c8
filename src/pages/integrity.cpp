// The integrity test: four CRC lanes over the release archive, compared with
// the signature near its end; a warning page when they differ.
#include "pages/integrity.h"

#include "pages/shown.h"
#include "platform/crc.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "release/consts.h"
#include "release/image.h"
#include "release/run.h"
#include "screen/cells.h"
#include "screen/frames.h"
#include "screen/keys.h"

// The archive passes through the chunk buffer one chunk at a time. Before
// the pass it holds the path and then the signature.
static_assert(sizeof ChunkBuffer == IntegrityChunkSize);

static CrcLanes Lanes;

static const char Explanation[] =
    "This release is now being tested for modifications. Tarnwick should\0"
    "always be distributed in exactly the form in which it was released;\0"
    "this test is meant to discourage changes to TW-150.ZIP.\0";

static const char Warning[] = "The release has FAILED the integrity test. This means that someone\0"
                              "has modified it and that it is no longer the release that left the\0"
                              "author's system. This could indicate any of a number of things,\0"
                              "including the possibility that a VIRUS has been introduced to this\0"
                              "copy.\0";

// Writes the NUL-separated lines of text from row on, one a row, at column 5.
static void WriteLines(const char* text, uint8_t row, uint8_t count) {
    for (; count > 0; --count, ++row) {
        WriteAtLit(text, row, 5, AttrFrame);
        while (*text++) {
        }
    }
}

// Reads the chunks of the tested part through the four lanes, filling the
// gauge after each. False when a read fails or brings nothing before the
// tested length is reached.
static bool CrcPass(int16_t handle, int32_t tested) {
    DosSeek(handle, 0);
    LanesStart(Lanes);
    CrcLoopBegin();
    // Where the loop has a bigger buffer of its own, a read takes several
    // chunks at once; they go through the lanes one by one as the reads of
    // single chunks would have brought them (a file delivers all it is asked
    // for up to its end).
    uint16_t most = CrcLoopMost();
    int32_t remaining = tested;
    while (remaining > 0) {
        uint16_t want = most ? most : IntegrityChunkSize;
        if (remaining < want) want = static_cast<uint16_t>(remaining);
        const uint8_t* data = ChunkBuffer;
        uint16_t n = most ? CrcLoopRead(handle, want, data) : DosRead(handle, want, ChunkBuffer);
        if (n == 0) break;
        for (uint16_t at = 0; at < n;) {
            uint16_t chunk = n - at < IntegrityChunkSize ? n - at : IntegrityChunkSize;
            LanesChunk(Lanes, data + at, chunk);
            at += chunk;
            remaining -= chunk;
            FillGauge(GaugeCells(tested, remaining));
        }
    }
    CrcLoopEnd();
    return remaining <= 0;
}

static bool ArchivePasses(const char* archiveName, int32_t size) {
    // Too short to hold the signature; a seek before the start of the file
    // is not to be relied on.
    if (size < SignatureOffsetFromEnd) return false;
    // ReleaseDirectory + "\" + the name, as ASCIIZ.
    char* text = reinterpret_cast<char*>(ChunkBuffer);
    if (!PStrToDosPath(ReleaseDirectory, "\\", text)) return false;
    char* end = text;
    while (*end) ++end;
    while ((*end++ = *archiveName++) != 0) {
    }

    int16_t handle = DosOpen(text, DosOpenReadOnly | DosShareDenyNone);
    if (handle <= 0) return false;
    DosSeek(handle, size - SignatureOffsetFromEnd);
    bool passed = DosRead(handle, SignatureReadLength, text) == SignatureReadLength;
    if (passed) {
        char signature[SignatureLength];
        for (uint8_t i = 0; i < SignatureLength; ++i) signature[i] = text[i];
        passed = CrcPass(handle, SignatureTestedLength(signature, size)) &&
                 SignatureMatches(signature, Lanes);
    }
    DosClose(handle);
    return passed;
}

static void WarningPage() {
    PageFrame("SOFTWARE INSTALLATION");
    WriteAtLit("WARNING!", 5, 5, AttrHighlight);
    WriteLines(Warning, 7, 5);
    WriteAtLit("FAILED", 7, 21, AttrHighlight);
    WriteAtLit("VIRUS", 10, 38, AttrHighlight);
    PString question;
    PStrSet(question, "Do you wish to continue with the installation anyway?");
    MessageBox(question, 16, 10);
    StatusLine(WarningStatus);
    FlushKeys();
    uint8_t key;
    do key = ReadKeyCode();
    while (key != KeyEsc && key != KeyF10);
    if (key == KeyEsc) CancelInstallation();
}

void IntegrityTest(const char* archiveName, int32_t size) {
    PageFrame("SOFTWARE INSTALLATION");
    WriteLines(Explanation, 5, 3);
    ProgressGauge("INTEGRITY TEST");
    StatusLine("\1INTEGRITY TEST: \1Please wait!");
    if (!ArchivePasses(archiveName, size)) WarningPage();
    ClearWindow();
    HideCursor();
}
