// keyboard.cpp — the key table fed one scan-code byte at a time, and the scan-code strings.
#include "keyboard.h"

#include <cstring>

#include "platform/platform.h"

// ---- Driver -------------------------------------------------------------

boolean Keyboard[128];
ScanCode LastScanCode;
void (*KeyHook)();
boolean special = False;

namespace {
// The handler that had the keyboard before us; only meaningful while
// installed, since the platform may have had none at all.
KeyByteHandler OldKeyVect = nullptr;
bool installed = false;

// Read-then-clear. Bytes reach KeyService only from inside I_Pump and the
// game is single-threaded, so with no pump between the two steps no press
// can slip in and be lost. The platform holds the next press until then.
ScanCode TakeKey()
{
    ScanCode key = LastScanCode;
    LastScanCode = 0;
    I_KeyTaken();
    return key;
}
}  // namespace

void KeyService(uint8_t byte)
{
    if (byte == 0xE0) {
        special = True;
    } else {
        if (byte & 0x80) {
            Keyboard[byte & 0x7F] = False;
        } else if (Keyboard[byte] == False) {
            // A make code for a key already down is the keyboard's repeat.
            LastScanCode = byte;
            Keyboard[byte] = True;
        }
        special = False;
    }
    if (KeyHook && special == False)
        KeyHook();
}

void InitKeyboard()
{
    KeyHook = nullptr;
    ClearKbd();
    // A second install must not take us for the previous owner.
    if (!installed)
        OldKeyVect = I_GetKeyHandler();
    I_SetKeyHandler(KeyService);
    installed = true;
}

// Nobody else saw our keys, so there are no stale shift flags to clear.
void KillKeyboard()
{
    if (!installed)
        return;
    I_SetKeyHandler(OldKeyVect);
    OldKeyVect = nullptr;
    installed = false;
}

void ClearKbd()
{
    LastScanCode = 0;
    for (boolean &key : Keyboard)
        key = False;
}

ScanCode GetKey()
{
    I_Pump();
    return TakeKey();
}

// Bytes arrive only inside the pump, which also hands the processor back.
// The key that answers is used up: the next screen must not take it, still
// held, for one of its hot keys. Its release clears nothing more.
ScanCode WaitKey()
{
    while (LastScanCode == 0)
        I_Pump();
    ScanCode key = TakeKey();
    Keyboard[key & 0x7F] = False;
    return key;
}

void SetKeyHook(void (*hook)()) { KeyHook = hook; }

bool KeyboardInstalled() { return installed; }

// ---- Scan codes and strings ---------------------------------------------

// US layout, indexed by make code.
const signed char chars[87] = {
    0,   0,   '1', '2', '3', '4', '5', '6', '7', '8',  '9', '0', '-', '=', 0,   0,   'q', 'w',
    'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']',  0,   0,   'a', 's', 'd', 'f', 'g', 'h',
    'j', 'k', 'l', ';', '\'', '`', 0,  '\\', 'z', 'x', 'c', 'v', 'b', 'n', 'm', ',', '.', '/',
    0,   '*', 0,   ' ', 0,   0,   0,   0,   0,   0,    0,   0,   0,   0,   0,   0,   0,   '7',
    '8', '9', '-', '4', '5', '6', '+', '1', '2', '3',  '0', '.', 0,   0,   '\\'};

const signed char shiftchars[87] = {
    0,   0,   '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 0,   0,   'Q', 'W',
    'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 0,   0,   'A', 'S', 'D', 'F', 'G', 'H',
    'J', 'K', 'L', ':', '"', '~', 0,   '|', 'Z', 'X', 'C', 'V', 'B', 'N', 'M', '<', '>', '?',
    0,   '*', 0,   ' ', 0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   '7',
    '8', '9', '-', '4', '5', '6', '+', '1', '2', '3', '0', '.', 0,   0,   '|'};

namespace {
const char *const names[89] = {
    "INVALID", "Escape",  "1",       "2",       "3",       "4",       "5",     "6",
    "7",       "8",       "9",       "0",       "-",       "=",       "Backspc", "Tab",
    "Q",       "W",       "E",       "R",       "T",       "Y",       "U",     "I",
    "O",       "P",       "[",       "]",       "Enter",   "Control", "A",     "S",
    "D",       "F",       "G",       "H",       "J",       "K",       "L",     ";",
    "'",       "~",       "INVALID", "\\",      "Z",       "X",       "C",     "V",
    "B",       "N",       "M",       ",",       ".",       "/",       "INVALID", "Keypad*",
    "Alt",     "Space",   "Caps",    "F1",      "F2",      "F3",      "F4",    "F5",
    "F6",      "F7",      "F8",      "F9",      "F10",     "INVALID", "INVALID", "Home",
    "Up",      "Pg Up",   "Keypad-", "Left",    "Keypad5", "Right",   "Keypad+", "End",
    "Down",    "Pg Down", "Insert",  "Delete",  "INVALID", "INVALID", "INVALID", "F11",
    "F12"};

constexpr int INTDIGITS = 5, LONGDIGITS = 10;

// The main-row key of a digit: "1".."9" are codes 2..10, "0" is 11.
ScanCode DigitCode(unsigned digit) { return ScanCode(digit == 0 ? 11 : digit + 1); }

// Decimal form of a magnitude, from the largest divisor the value reaches.
ScanCode *PutDigits(ScanCode *out, uint32_t value, uint32_t divisor)
{
    while (value < divisor)
        divisor /= 10;
    for (; divisor != 0; divisor /= 10)
        *out++ = DigitCode(value / divisor % 10);
    return out;
}

// Decimal form of num, with room for `digits` digits, a sign and the end.
// The magnitude is taken in unsigned arithmetic, where even the smallest
// value's fits, so it comes out as the codes the original wrote for it.
ScanString NumberToScanString(int32_t num, int digits, uint32_t divisor)
{
    ScanString string = static_cast<ScanString>(I_Alloc(std::size_t(digits) + 2));
    ScanCode *out = string;
    if (num == 0) {
        *out++ = 11;
    } else {
        if (num < 0)
            *out++ = 12;
        out = PutDigits(out, num < 0 ? 0u - uint32_t(num) : uint32_t(num), divisor);
    }
    *out = 0;
    return string;
}

// Leading digits with the sign applied to each. Unsigned sums wrap without
// undefined behaviour; the callers keep the low 16 or 32 bits.
uint32_t ReadDigits(const ScanCode *string, int maxdigits)
{
    if (!string)
        return 0;
    bool negative = string[0] == 12 || string[0] == 74;
    if (negative)
        ++string;
    uint32_t value = 0;
    for (int i = 0; i < maxdigits && ScanCodeIsNum(string[i]); ++i) {
        uint32_t digit = uint32_t(ScanCodeToInt(string[i]));
        value = value * 10u + (negative ? 0u - digit : digit);
    }
    return value;
}
}  // namespace

char ScanCodeToAscii(ScanCode code)
{
    if (code <= 86)
        return char(chars[code]);
    if (code >= 100 && code <= 186)
        return char(shiftchars[code - 100]);
    return 0;
}

ScanCode AsciiToScanCode(char letter)
{
    for (int i = 0; i <= 86; ++i) {
        if (chars[i] == static_cast<signed char>(letter))
            return ScanCode(i);
        if (shiftchars[i] == static_cast<signed char>(letter))
            return ScanCode(i + 100);
    }
    return 0;
}

int ScanCodeIsNum(ScanCode code)
{
    char c = ScanCodeToAscii(code);
    return c >= '0' && c <= '9';
}

int ScanCodeToInt(ScanCode code) { return ScanCodeIsNum(code) ? ScanCodeToAscii(code) - '0' : 0; }

ScanString IntToScanString(int16_t num) { return NumberToScanString(num, INTDIGITS, 10000); }

ScanString LongToScanString(int32_t num) { return NumberToScanString(num, LONGDIGITS, 1000000000); }

// Both wrap on overflow as the original's 16- and 32-bit sums did.
int16_t ScanStringToInt(const ScanCode *string) { return int16_t(uint16_t(ReadDigits(string, INTDIGITS))); }

int32_t ScanStringToLong(const ScanCode *string) { return int32_t(ReadDigits(string, LONGDIGITS)); }

ScanString AsciiStringToScanCode(const char *string)
{
    if (!string || string[0] == 0)
        return nullptr;
    std::size_t length = std::strlen(string);
    ScanString codes = static_cast<ScanString>(I_Alloc(length + 1));
    for (std::size_t i = 0; i < length; ++i)
        codes[i] = AsciiToScanCode(string[i]);
    codes[length] = 0;
    return codes;
}

char *ScanStringToAscii(const ScanCode *string)
{
    std::size_t count = 0;
    while (string && ScanCodeToAscii(string[count]) != 0)
        ++count;
    char *text = static_cast<char *>(I_Alloc(count + 1));
    for (std::size_t i = 0; i < count; ++i)
        text[i] = ScanCodeToAscii(string[i]);
    text[count] = 0;
    return text;
}

const char *GetCharName(ScanCode code) { return code < 89 ? names[code] : "INVALID"; }
