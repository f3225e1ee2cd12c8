// String helpers. Each result may be written over its own argument.
#include "screen/text.h"

void UpperCase(PString& out, const PString& s) {
    PStrCopy(out, s);
    for (uint8_t i = 0; i < out.len; ++i)
        if (out.text[i] >= 'a' && out.text[i] <= 'z')
            out.text[i] = static_cast<char>(out.text[i] - 32);
}

void TrimTrailing(PString& out, const PString& s) {
    uint8_t n = s.len;
    while (n && (s.text[n - 1] == ' ' || s.text[n - 1] == '_')) --n;
    PStrSetN(out, s.text, n);
}

void RepeatChar(PString& out, char ch, int16_t n) {
    out.len = 0;
    while (n-- > 0) PStrAppendChar(out, ch);
}

void FitWidth(PString& out, const PString& s, int16_t w) {
    if (w < 0) w = 0;
    PStrSetN(out, s.text, s.len < w ? s.len : static_cast<uint16_t>(w));
    while (out.len < w && out.len < 255) PStrAppendChar(out, ' ');
}

void CentreText(PString& out, const PString& s) {
    PStrCopy(out, s);
    uint8_t n = out.len, t = n;
    while (t && out.text[t - 1] == ' ') --t;
    uint8_t left = static_cast<uint8_t>((n - t + 1) / 2);
    for (uint8_t i = t; i--;) out.text[i + left] = out.text[i];
    for (uint8_t i = 0; i < n; ++i)
        if (i < left || i >= left + t) out.text[i] = ' ';
}
