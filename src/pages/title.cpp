#include "pages/title.h"

void TitleScreen() {}
void SplashPanel() {}
void BannerLine(PString& out, uint8_t) { out.len = 0; }
void DescrambleLine(PString& out, const uint8_t*, uint8_t, uint8_t) { out.len = 0; }
