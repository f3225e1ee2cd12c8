// The integrity test of the release archive.
#pragma once
#include <cstdint>

#include "platform/pstring.h"

void IntegrityTest(const char* archiveName, int32_t size);
int32_t HexToLong(const char* text, uint8_t length);
uint16_t HexToWord(const char* text, uint8_t length);
