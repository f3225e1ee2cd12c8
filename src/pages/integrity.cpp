#include "pages/integrity.h"

void IntegrityTest(const char*, int32_t) {}
int32_t HexToLong(const char*, uint8_t) { return 0; }
uint16_t HexToWord(const char*, uint8_t) { return 0; }
