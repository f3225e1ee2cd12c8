// CRCTEST.EXE: the DOS build's CRC-32 loop against the kit's plain one, run
// in DOSBox. Every length from 0 to 600, four keys, four start addresses
// (the loop takes four bytes a pass), and pieces carried on one after the
// other. It writes C:\CRC.TXT: the number of cases, the number that
// differ, whether the table came back unchanged, and the CRC-32 of
// "123456789" from the fast loop in hex.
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

static char* Hex(char* p, uint32_t v) {
    for (int8_t s = 28; s >= 0; s -= 4) *p++ = "0123456789abcdef"[v >> s & 15];
    return p;
}

void InstallerMain() {
    Crc32MakeTable(Table);
    Crc32MakeTable(Fresh);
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
    int16_t out = Int21Create("C:\\CRC.TXT", DosAttrArchive);
    if (out >= 0) {
        Int21Write(out, text, static_cast<uint16_t>(p - text));
        Int21Close(out);
    }
    Int21Exit(differ == 0 && same ? 0 : 1);
}
