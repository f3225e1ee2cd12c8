#include "screen/keys.h"

uint8_t ReadKeyCode() { return 0; }
void FlushKeys() {}
void FieldEditor(PString& buf, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t& key) {
    buf.len = 0;
    key = KeyEsc;
}
