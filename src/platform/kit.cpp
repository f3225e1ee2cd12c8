#include "platform/kit.h"

uint8_t TextAttribute = 7;

void ScreenKitInit() {}
void ClearWindow() {}
void SetWindow(uint8_t, uint8_t, uint8_t, uint8_t) {}
void DrawFrame(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, const PString&) {}
void WriteAbsolute(const PString&, uint8_t, uint8_t, uint8_t) {}
void WriteToggled(const PString&, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t) {}
void SetTextColour(uint8_t) {}
uint8_t MapAttribute(uint8_t a) { return a; }
bool KitMonochrome() { return false; }
void SetBorderColour(uint8_t) {}
void MoveCursor(uint8_t, uint8_t) {}
void MoveCursorAbsolute(uint8_t, uint8_t) {}
void DeleteLine() {}
bool KeyWaiting() { return false; }
void QueueKeys(const PString&) {}
void ConsoleChar(uint8_t) {}
void ConsoleWrite(const PString&) {}
void ConsoleWriteLit(const char*) {}
void ConsoleLineEnd() {}
