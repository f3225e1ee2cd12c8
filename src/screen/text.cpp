#include "screen/text.h"

void UpperCase(PString& out, const PString& s) { PStrCopy(out, s); }
void TrimTrailing(PString& out, const PString& s) { PStrCopy(out, s); }
void RepeatChar(PString& out, char, int16_t) { out.len = 0; }
void FitWidth(PString& out, const PString& s, int16_t) { PStrCopy(out, s); }
void CentreText(PString& out, const PString& s) { PStrCopy(out, s); }
