// String helpers for preparing page text. Each writes its result into out,
// which may be the same string as the argument.
#pragma once
#include <cstdint>

#include "platform/pstring.h"

void UpperCase(PString& out, const PString& s);
void TrimTrailing(PString& out, const PString& s); // trailing blanks and underscores
void RepeatChar(PString& out, char ch, int16_t n);
void FitWidth(PString& out, const PString& s, int16_t w);
void CentreText(PString& out, const PString& s);
