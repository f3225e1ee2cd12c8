// CRCTEST.EXE: the DOS build's CRC-32 loop against the kit's plain one, run
// in DOSBox. Every length from 0 to 600, four keys, four start addresses
// (the loop takes four bytes a pass), and pieces carried on one after the
// other. It writes C:\CRC.TXT: the number of cases, the number that
// differ, whether the table came back unchanged, and the CRC-32 of
// "123456789" from the fast loop in hex. C:\TABLE.TXT holds the number of
// entries of the DOS build's table (Crc32MakeTable, in asm) that differ from
// the definition, computed here bit by bit. C:\PASS.TXT holds the payload
// check's own pass against the plain loop (PassTest), C:\EXTRACT.TXT the
// extraction's pieces in the same memory (ExtractTest).
#include "platform/crc32.h"
#include "platform/dos.h"
#include "platform/entry.h"

static uint32_t Table[Crc32TableLength];
static uint32_t Fresh[Crc32TableLength];
static uint8_t Data[604];

static char* Decimal(char* p, uint32_t v) {
    char digits[10];
    uint8_t n = 0;
    do digits[n++] = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    while (n) *p++ = digits[--n];
    return p;
}

// The entries of the table that differ from the definition: i shifted
// eight times, the polynomial XORed in after each 1 shifted out.
static uint16_t TableDifferences(const uint32_t* table) {
    uint16_t differ = 0;
    for (uint16_t i = 0; i < Crc32TableLength; ++i) {
        uint32_t c = i;
        for (uint8_t bit = 0; bit < 8; ++bit) c = (c >> 1) ^ ((c & 1) ? 0xEDB88320u : 0u);
        if (table[i] != c) ++differ;
    }
    return differ;
}

static void WriteText(const char* name, const char* text, const char* end) {
    int16_t out = Int21Create(name, DosAttrArchive);
    if (out >= 0) {
        Int21Write(out, text, static_cast<uint16_t>(end - text));
        Int21Close(out);
    }
}

static char* Hex(char* p, uint32_t v) {
    for (int8_t s = 28; s >= 0; s -= 4) *p++ = "0123456789abcdef"[v >> s & 15];
    return p;
}

// The byte at offset i of PASS.DAT.
static uint8_t PassByte(uint32_t i) {
    return static_cast<uint8_t>(i * 131 + (i >> 7) + (i >> 16));
}

// crc carried by the plain loop over the n bytes of PASS.DAT from at, each
// XORed with key.
static uint32_t PlainCrc(uint32_t crc, uint32_t at, uint16_t n, uint8_t key) {
    for (uint16_t done = 0; done < n;) {
        uint16_t m = static_cast<uint16_t>(n - done) > sizeof Data ? uint16_t(sizeof Data)
                                                                   : uint16_t(n - done);
        for (uint16_t i = 0; i < m; ++i) Data[i] = PassByte(at + done + i);
        crc = Crc32Reference(Table, crc, Data, m, key);
        done += m;
    }
    return crc;
}

// The largest block INT 21h 48h could give now, in paragraphs.
static uint16_t LargestFree() {
    uint16_t ax = 0x4800, bx = 0xFFFF;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx) : : "cc", "memory");
    return bx;
}

// The payload check's own pass (Crc32PassRead) over PASS.DAT in pieces of
// lengths around its steps of eight and sixteen bytes and up to its whole
// buffer, each with one of four keys, against the plain loop over the same
// bytes; a piece carries the CRC of the one before. PASS.TXT: the pieces,
// how many differ, the buffer's size, and whether the memory came back.
static void PassTest() {
    static const uint16_t lengths[] = {0,  1,    7,    8,     9,   15, 16,    17, 31,
                                       33, 1000, 4097, 57344, 100, 3,  20000, 2};
    static const uint8_t keys[] = {0x00, 0x5A, 0xFF, 0x01};
    uint32_t total = 0;
    for (uint16_t n : lengths) total += n;
    int16_t out = Int21Create("C:\\PASS.DAT", DosAttrArchive);
    for (uint32_t at = 0; at < total;) {
        uint16_t m = total - at > sizeof Data ? sizeof Data : static_cast<uint16_t>(total - at);
        for (uint16_t i = 0; i < m; ++i) Data[i] = PassByte(at + i);
        Int21Write(out, Data, m);
        at += m;
    }
    Int21Close(out);
    uint16_t freeBefore = LargestFree();
    Crc32PassBegin();
    uint16_t most = Crc32PassMost();
    int16_t in = Int21Open("C:\\PASS.DAT", DosOpenReadOnly);
    uint32_t pieces = 0, differ = 0, at = 0, crc = Crc32Start, want = Crc32Start;
    for (uint16_t k = 0; k < sizeof lengths / sizeof lengths[0]; ++k) {
        uint16_t n = lengths[k];
        uint8_t key = keys[k % 4];
        want = PlainCrc(want, at, n, key);
        if (most == 0 || Crc32PassRead(in, n, crc, key) != n || crc != want) ++differ;
        ++pieces;
        at += n;
        crc = want; // the next piece goes on from the right value
    }
    Int21Close(in);
    Crc32PassEnd();
    bool freed = LargestFree() == freeBefore;
    char text[64], *p = Decimal(text, pieces);
    *p++ = ' ';
    p = Decimal(p, differ);
    *p++ = ' ';
    p = Decimal(p, most);
    *p++ = ' ';
    *p++ = freed ? 'T' : 'F';
    *p++ = '\r';
    *p++ = '\n';
    WriteText("C:\\PASS.TXT", text, p);
}

// The extraction's pieces (Crc32PassExtractRead and Write): PASS.DAT read
// in pieces of lengths around the loop's rounds of 32 bytes and up to its
// largest piece, each unscrambled with one of four keys and written to
// PLAIN.DAT; every third piece without a CRC. EXTRACT.TXT: the pieces, how
// many CRCs differ from the plain loop's, how many bytes of PLAIN.DAT are
// not the plain bytes (read back), the largest piece, and whether the
// memory came back.
static void ExtractTest() {
    static const uint16_t lengths[] = {0,   1,    31,    32, 33,    63, 64, 65, 100,
                                       300, 4097, 49152, 3,  20000, 2,  16, 8};
    static const uint8_t keys[] = {0x5A, 0x00, 0xFF, 0x01};
    uint16_t freeBefore = LargestFree();
    Crc32PassBegin();
    uint16_t most = Crc32PassExtractMost();
    int16_t in = Int21Open("C:\\PASS.DAT", DosOpenReadOnly);
    int16_t out = Int21Create("C:\\PLAIN.DAT", DosAttrArchive);
    uint32_t pieces = 0, differ = 0, at = 0, total = 0;
    for (uint16_t k = 0; k < sizeof lengths / sizeof lengths[0]; ++k) {
        uint16_t n = lengths[k];
        uint8_t key = keys[k % 4];
        uint32_t crc = 0x12345678, want = 0x12345678;
        want = PlainCrc(want, at, n, key);
        bool withCrc = k % 3 != 2;
        if (most == 0 || Crc32PassExtractRead(in, n, withCrc ? &crc : nullptr, key) != n ||
            Crc32PassExtractWrite(out, n) != n || crc != (withCrc ? want : 0x12345678))
            ++differ;
        ++pieces;
        at += n;
    }
    Int21Close(out);
    Int21Close(in);
    Crc32PassEnd();
    bool freed = LargestFree() == freeBefore;
    // PLAIN.DAT read back against the plain bytes.
    uint32_t wrong = 0;
    in = Int21Open("C:\\PLAIN.DAT", DosOpenReadOnly);
    at = 0;
    for (uint16_t k = 0; k < sizeof lengths / sizeof lengths[0]; ++k) {
        uint8_t key = keys[k % 4];
        for (uint16_t done = 0; done < lengths[k];) {
            uint16_t left = lengths[k] - done;
            uint16_t m = left > sizeof Data ? uint16_t(sizeof Data) : left;
            int32_t got = Int21Read(in, Data, m);
            for (uint16_t i = 0; i < m; ++i)
                if (got != m || Data[i] != (PassByte(at + i) ^ key)) ++wrong;
            done += m;
            at += m;
            total += m;
        }
    }
    if (Int21Read(in, Data, 1) != 0) ++wrong; // nothing behind them
    Int21Close(in);
    char text[64], *p = Decimal(text, pieces);
    *p++ = ' ';
    p = Decimal(p, differ);
    *p++ = ' ';
    p = Decimal(p, wrong);
    *p++ = ' ';
    p = Decimal(p, total);
    *p++ = ' ';
    p = Decimal(p, most);
    *p++ = ' ';
    *p++ = freed ? 'T' : 'F';
    *p++ = '\r';
    *p++ = '\n';
    WriteText("C:\\EXTRACT.TXT", text, p);
}

void InstallerMain() {
    Crc32MakeTable(Table);
    Crc32MakeTable(Fresh);
    uint16_t tableDiffers = TableDifferences(Fresh);
    for (uint16_t i = 0; i < sizeof Data; ++i) Data[i] = static_cast<uint8_t>(i * 131 + (i >> 7));
    static const uint8_t keys[] = {0x00, 0x01, 0x5A, 0xFF};
    uint32_t cases = 0, differ = 0;
    for (uint8_t key : keys)
        for (uint8_t at = 0; at < 4; ++at)
            for (uint16_t n = 0; n <= 600; ++n) {
                const uint8_t* p = Data + at;
                uint32_t want = Crc32Reference(Table, Crc32Start, p, n, key);
                uint32_t whole = Crc32Update(Table, Crc32Start, p, n, key);
                uint16_t cut = n / 3;
                uint32_t pieces = Crc32Update(Table, Crc32Start, p, cut, key);
                pieces = Crc32Update(Table, pieces, p + cut, n - cut, key);
                ++cases;
                if (whole != want || pieces != want) ++differ;
            }
    bool same = true;
    for (uint16_t i = 0; i < Crc32TableLength; ++i) same &= Table[i] == Fresh[i];
    static const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    uint32_t value = Crc32Update(Table, Crc32Start, check, 9, 0) ^ Crc32FinalXor;

    char text[64], *p = text;
    p = Decimal(p, cases);
    *p++ = ' ';
    p = Decimal(p, differ);
    *p++ = ' ';
    *p++ = same ? 'T' : 'F';
    *p++ = ' ';
    p = Hex(p, value);
    *p++ = '\r';
    *p++ = '\n';
    WriteText("C:\\CRC.TXT", text, p);
    p = Decimal(text, tableDiffers);
    *p++ = '\r';
    *p++ = '\n';
    WriteText("C:\\TABLE.TXT", text, p);
    PassTest();
    ExtractTest();
    Int21Exit(differ == 0 && same && tableDiffers == 0 ? 0 : 1);
}
