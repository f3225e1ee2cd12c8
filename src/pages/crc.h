// The four CRC lanes of the integrity signature. Free of any platform
// service, so that the signing tool computes exactly what the installer does.
#pragma once
#include <cstdint>

struct CrcLanes {
    uint16_t value[4];
};

uint16_t CrcUpdate(uint16_t a, uint8_t b);
void LanesStart(CrcLanes& lanes);
// One chunk of n bytes through lane k (0-3), then its ChunkXor.
void LaneStep(CrcLanes& lanes, uint8_t k, const uint8_t* chunk, uint16_t n);
// TestedLength from the stored length and the archive's size.
int32_t TestedLengthFor(int32_t storedLength, int32_t size);
