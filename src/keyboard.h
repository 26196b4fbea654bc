// keyboard.h — the key table fed by scan codes, and scan-code strings.
#pragma once

#include <cstdint>

// The key table's values (the names false and true are taken in C++).
enum boolean : unsigned char { False = 0, True = 1, True2, True3, True4 };

using ScanCode = unsigned char;
using ScanString = ScanCode *;

// ---- Driver -------------------------------------------------------------
extern boolean Keyboard[128];
extern ScanCode LastScanCode;
extern void (*KeyHook)();
extern boolean special;

void InitKeyboard();
void KillKeyboard();
void ClearKbd();
ScanCode GetKey();
ScanCode WaitKey();
void SetKeyHook(void (*hook)());
void KeyService(uint8_t byte);  // one byte from the keyboard, as the interrupt got it

// ---- Scan codes and strings ---------------------------------------------
extern const signed char chars[87];
extern const signed char shiftchars[87];

char ScanCodeToAscii(ScanCode code);
ScanCode AsciiToScanCode(char letter);
int ScanCodeIsNum(ScanCode code);
int ScanCodeToInt(ScanCode code);
ScanString IntToScanString(int16_t num);
ScanString LongToScanString(int32_t num);
int16_t ScanStringToInt(const ScanCode *string);
int32_t ScanStringToLong(const ScanCode *string);
ScanString AsciiStringToScanCode(const char *string);
char *ScanStringToAscii(const ScanCode *string);
const char *GetCharName(ScanCode code);
