// The title wallpaper and the splash panel.
#pragma once
#include <cstdint>

#include "platform/pstring.h"

void TitleScreen();
void SplashPanel();
void BannerLine(PString& out, uint8_t k);
// out := stored XOR constant, character by character.
void DescrambleLine(PString& out, const uint8_t* stored, uint8_t length, uint8_t constant);
