#include "pages/crc.h"

uint16_t CrcUpdate(uint16_t a, uint8_t) { return a; }
void LanesStart(CrcLanes&) {}
void LaneStep(CrcLanes&, uint8_t, const uint8_t*, uint16_t) {}
int32_t TestedLengthFor(int32_t, int32_t size) { return size; }
