// GAUGE.EXE: the gauge's cell count of the DOS build, run in DOSBox, for
// sizes past the 37 MB where (total - remaining) x 57 runs over 32 bits.
// For each total of the table it writes the cells of 1,001 steps from none
// done to all done, one byte each, to C:\GAUGE.BIN.
#include "platform/dos.h"
#include "platform/entry.h"
#include "screen/frames.h"

static const int32_t Totals[] = {37677064, 37677065, 100000000, 1500000001, 0x7FFFFFFF};
static uint8_t Cells[1001];

void InstallerMain() {
    int16_t out = Int21Create("C:\\GAUGE.BIN", DosAttrArchive);
    if (out < 0) Int21Exit(1);
    bool ok = true;
    for (int32_t total : Totals) {
        // remaining = total x step / 1000, without a 64-bit product.
        int32_t thousandth = total / 1000, rest = total % 1000;
        for (uint16_t step = 0; step <= 1000; ++step) {
            int32_t remaining = thousandth * step + rest * step / 1000;
            Cells[step] = GaugeCells(total, remaining);
        }
        ok = Int21Write(out, Cells, sizeof Cells) == sizeof Cells && ok;
    }
    Int21Close(out);
    Int21Exit(ok ? 0 : 1);
}
