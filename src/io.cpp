// io.cpp — buttons and button lists, input polling, text and number entry.
#include "io.h"

#include <cctype>
#include <cstring>

#include "board.h"
#include "graphics.h"
#include "keyboard.h"
#include "mouse.h"
#include "platform/platform.h"
#include "solutions.h"

// ===== Buttons and button lists ==========================================

ButtonList CreateButton(int left, int top, int right, int bottom, const char *string, int keychar,
                        int index)
{
    if (!string)
        string = "";
    int length = int(std::strlen(string));
    auto *newbutton = static_cast<button *>(I_Alloc(sizeof(button)));
    newbutton->string = static_cast<char *>(I_Alloc(std::size_t(length) + 1));
    FindButtonCorners(left, top, &right, &bottom, string);
    std::memcpy(newbutton->string, string, std::size_t(length) + 1);
    newbutton->left = int16_t(left);
    newbutton->right = int16_t(right);
    newbutton->top = int16_t(top);
    newbutton->bottom = int16_t(bottom);
    newbutton->keychar = int16_t(keychar);
    newbutton->textsize = VTextSize;
    newbutton->index = int16_t(index);
    newbutton->keyscan = 255;
    if (keychar >= 0 && keychar < length) {
        ScanCode code = AsciiToScanCode(char(std::tolower((unsigned char)string[keychar])));
        // Only plain keys act as hot keys; code 0 is no key at all (and the
        // keyboard's overrun byte), so it must not become one.
        if (code != 0 && code < 100)
            newbutton->keyscan = code;
    }
    newbutton->next = nullptr;
    newbutton->pushed = 0;
    return newbutton;
}

void DrawButtons(ButtonList list)
{
    for (button *b = list; b; b = b->next) {
        SetTextSize(b->textsize);
        DrawButton(b->left, b->top, b->right, b->bottom, b->string, b->keychar);
    }
}

void EraseButtons(ButtonList list)
{
    unsigned char oldcolor = VPixelColor;
    VPixelColor = VBackColor;
    for (button *b = list; b; b = b->next)
        Bar(b->left, b->top, b->right, b->bottom);
    VPixelColor = oldcolor;
}

// From the last button back to the first.
void DestroyButtons(ButtonList list)
{
    if (!list)
        return;
    DestroyButtons(list->next);
    list->next = nullptr;
    I_Free(list->string);
    I_Free(list);
}

// ===== Input polling =====================================================

namespace {
bool Inside(const button *b, int x, int y)
{
    return b->left <= x && x <= b->right && b->top <= y && y <= b->bottom;
}

void Bevel(const button *b, bool push)
{
    if (push)
        PushButton(b->left, b->top, b->right, b->bottom);
    else
        UnPushButton(b->left, b->top, b->right, b->bottom);
}

// Redraws only the border, on the screen and in the buffer, so a press
// shows at once without copying the whole buffer.
void PushFeedback(const button *b, bool push)
{
    int page = GetVideoPage();
    Mouse(MOUSE_HIDE);
    SetVideoPage(0);
    Mouse(MOUSE_HIDE);
    Bevel(b, push);
    Mouse(MOUSE_SHOW);
    SetVideoPage(page);
    if (page == 1) {
        Bevel(b, push);
        Mouse(MOUSE_SHOW);
    }
}
}  // namespace

int CheckButtonInput(ButtonList buttonlist)
{
    if (!buttonlist)
        return 0;
    int x = -1, y = -1, buttons = 0;  // stay so when no mouse answers
    // The button that is down: still held, or chosen, or popped up.
    for (button *b = buttonlist; b; b = b->next) {
        if (b->pushed == 2) {
            Mouse(MOUSE_GETPOS, &x, &y, &buttons);
            if (Inside(b, x, y) && (buttons & 1))
                return 0;
            PushFeedback(b, false);
            b->pushed = 0;
            int releases = 0;  // in: the left button; out: how many releases
            Mouse(MOUSE_RELEASES, &x, &y, &releases);
            if (releases > 0 && Inside(b, x, y))
                return b->index;
        } else if (b->pushed == 1) {
            if (b->keyscan == 255)
                continue;
            if (Keyboard[b->keyscan]) {
                I_Pump();  // nothing else is read while it is held: let the key rise
                return 0;
            }
            GetKey();
            PushFeedback(b, false);
            b->pushed = 0;
            return b->index;
        }
    }
    // A new push: list order, and for each button its key before the mouse.
    for (button *b = buttonlist; b; b = b->next) {
        if (b->keyscan != 255 && Keyboard[b->keyscan]) {
            b->pushed = 1;
            PushFeedback(b, true);
            return 0;
        }
        Mouse(MOUSE_GETPOS, &x, &y, &buttons);
        if (Inside(b, x, y) && (buttons & 1)) {
            b->pushed = 2;
            PushFeedback(b, true);
            return 0;
        }
    }
    return 0;
}

namespace {
constexpr ScanCode SPACEKEY = 57, ENTERKEY = 28, UPKEY = 72, DOWNKEY = 80, LEFTKEY = 75, RIGHTKEY = 77;
bool facekey = false;  // Space or Enter pressed on this screen and still held
bool arrowsdown[4];
bool facekeysdown;
}  // namespace

void CheckGameKeys(bool fresh)
{
    static const ScanCode arrows[4] = {LEFTKEY, RIGHTKEY, UPKEY, DOWNKEY};
    static const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    bool down = Keyboard[SPACEKEY] || Keyboard[ENTERKEY];
    if (fresh) {
        facekey = false;
    } else if (down && !facekeysdown) {
        facekey = true;
    }
    if (!down)
        facekey = false;
    facekeysdown = down;
    for (int i = 0; i < 4; ++i) {
        bool now = Keyboard[arrows[i]];
        bool pressed = now && !arrowsdown[i] && !fresh;
        arrowsdown[i] = now;
        if (!pressed)
            continue;
        int x = 0, y = 0, buttons = 0;
        Mouse(MOUSE_GETPOS, &x, &y, &buttons);
        int w = piecewidths[boardsize], n = int(boardsize);
        int column = x / w, row = y / w;
        // On the board: one face on, stopping at the edge; off it: the nearest face.
        if (column < n && row < n) {
            column += dx[i];
            row += dy[i];
        }
        column = column < 0 ? 0 : column >= n ? n - 1 : column;
        row = row < 0 ? 0 : row >= n ? n - 1 : row;
        Mouse(MOUSE_SETPOS, column * w + w / 2, row * w + w / 2);
    }
}

void ResetGameKeys(int *lastx, int *lasty)
{
    bool held = facekey;
    CheckGameKeys(true);
    if (!held)
        return;
    int x = 0, y = 0, buttons = 0;
    Mouse(MOUSE_GETPOS, &x, &y, &buttons);
    if (!(buttons & 1))
        *lastx = *lasty = -1;
}

int CheckGameInput(int *lastx, int *lasty)
{
    int result = 0;
    int x = 0, y = 0, buttons = 0;  // stay so when no mouse answers
    Mouse(MOUSE_GETPOS, &x, &y, &buttons);
    if (facekey)
        buttons |= 1;  // Space or Enter presses a face as the left button does
    Mouse(MOUSE_HIDE);
    int w = piecewidths[boardsize];
    int column = x / w;
    int row = y / w;
    // Read with the pointer erased: the board's own pixel, 0 off the faces.
    int color = GetPixel(x, y);
    if (unsigned(column) >= boardsize || unsigned(row) >= boardsize)
        column = row = -1;
    bool pressed = *lastx != -1 && *lasty != -1;
    if (buttons & 1) {
        if (color != 0 && (column != *lastx || row != *lasty)) {
            if (pressed)
                UnPushFace(*lastx, *lasty);
            if (column != -1)
                PushFace(column, row);
        } else if (color == 0 && pressed) {
            UnPushFace(*lastx, *lasty);
            column = row = -1;
        }
        if (color == 0)
            column = row = -1;
        *lastx = column;
        *lasty = row;
    } else if (pressed) {
        result = 1;
    }
    Mouse(MOUSE_SHOW);
    ShowBuffer();
    return result;
}

// ===== Text and number entry =============================================

namespace {
constexpr ScanCode CURSOR = 112;  // Shift with the minus key: "_"
constexpr ScanCode PLACEHOLDER = 255;
constexpr ScanCode BACKSPACE = 14, TAB = 15, ENTER = 28, LSHIFT = 42, RSHIFT = 54;
constexpr int NUMBERLENGTH = 15;
constexpr long BLINKTIME = 150, REPEATTIME = 150, BOARDTIME = 300;

enum class Editor { Number, MainNumber, NewText, ChangeText };

// One editor's state: the field, its colours and the typed codes.
struct Field {
    int x, y;
    unsigned char foreground, background;
    ScanString text;
    int cursor;           // slot under the cursor
    bool cursoron;
    long cursortime;
};

int SlotX(const Field &f, int slot) { return f.x + (VTextSize + 1) * slot; }

void DrawCode(const Field &f, int slot, ScanCode code, unsigned char color)
{
    VPixelColor = color;
    PutScanChar(SlotX(f, slot), f.y, code);
}

void CursorOff(Field &f)
{
    f.cursoron = false;
    DrawCode(f, f.cursor, CURSOR, f.background);
}

void Blink(Field &f)
{
    if (I_Clock() - f.cursortime <= BLINKTIME) {
        I_IdleUntil(f.cursortime + BLINKTIME + 1);
        return;
    }
    f.cursortime = I_Clock();
    f.cursoron = !f.cursoron;
    DrawCode(f, f.cursor, CURSOR, f.cursoron ? f.foreground : f.background);
}

// One character at once, then one more every REPEATTIME while held.
void Backspace(Field &f)
{
    CursorOff(f);
    if (f.cursor == 0)
        return;
    do {
        long start = I_Clock();
        --f.cursor;
        DrawCode(f, f.cursor, f.text[f.cursor], f.background);
        while (Keyboard[BACKSPACE] && I_Clock() - start < REPEATTIME) {
            I_IdleUntil(start + REPEATTIME);
        }
    } while (f.cursor > 0 && Keyboard[BACKSPACE]);
}

// The value of the leading digits, exact for every 32-bit range: at most
// 15 codes fit the number buffer, far below 64-bit overflow.
uint64_t TypedNumber(const ScanCode *text)
{
    uint64_t value = 0;
    for (int i = 0; i < NUMBERLENGTH && ScanCodeIsNum(text[i]); ++i)
        value = value * 10 + uint64_t(ScanCodeToInt(text[i]));
    return value;
}

// The board keeps changing behind the field; the panel is copied back over
// the new board so the field is untouched.
void AnimateBoard(Image panel, long *boardtime)
{
    if (I_Clock() - *boardtime <= BOARDTIME) {
        I_IdleUntil(*boardtime + BOARDTIME + 1);
        return;
    }
    ChangeRandom();
    GetImage(200, 0, 319, 199, panel);
    SetVideoPage(1);
    DrawBoard();
    PutImage(200, 0, panel);
    ShowBuffer();
    SetVideoPage(0);
    *boardtime = I_Clock();
}

// Number editors: digits only, never above maxnum, no leading zero.
void NumberKey(Field &f, ScanCode key, uint32_t minnum, uint32_t maxnum)
{
    if (key == ENTER) {
        if (TypedNumber(f.text) >= minnum) {
            CursorOff(f);
            f.text[f.cursor] = 0;
        } else {
            f.text[f.cursor] = PLACEHOLDER;
        }
        return;
    }
    if (key == BACKSPACE) {
        Backspace(f);
        f.text[f.cursor] = PLACEHOLDER;
        f.text[f.cursor + 1] = 0;
        return;
    }
    bool digit = ScanCodeIsNum(key) != 0;
    bool leadingzero = f.cursor == 0 && ScanCodeToInt(key) == 0;
    if (digit && !leadingzero && TypedNumber(f.text) <= maxnum) {
        CursorOff(f);
        DrawCode(f, f.cursor, key, f.foreground);
        ++f.cursor;
        f.text[f.cursor] = PLACEHOLDER;
        f.text[f.cursor + 1] = 0;
        return;
    }
    f.text[f.cursor] = PLACEHOLDER;
    f.text[f.cursor + 1] = 0;
}

// Text editors: any key with a character, Shift adding 100.
void TextKey(Field &f, ScanCode key, int maxlength, bool tabends)
{
    if (key == ENTER || (tabends && key == TAB)) {
        CursorOff(f);
        f.text[f.cursor] = 0;
        return;
    }
    if (key == BACKSPACE) {
        Backspace(f);
    } else if (ScanCodeToAscii(key) != 0 && f.cursor < maxlength) {
        CursorOff(f);
        if (Keyboard[LSHIFT] || Keyboard[RSHIFT])
            key = ScanCode(key + 100);
        f.text[f.cursor] = key;
        DrawCode(f, f.cursor, key, f.foreground);
        ++f.cursor;
    }
    f.text[f.cursor] = PLACEHOLDER;
}

// The editors' common frame: entry, the edit loop, exit. The field is
// edited on the screen with the pointer hidden; when the caller drew in
// the buffer, the final text goes there too.
void Edit(Editor kind, int x, int y, ScanString text, int maxlength, uint32_t minnum,
          uint32_t maxnum)
{
    Field f{x, y, VColor, VBackColor, text, 0, false, 0};
    int page = GetVideoPage();
    Image panel = kind == Editor::MainNumber ? AllocImageSpace(120, 200) : nullptr;
    bool number = kind == Editor::Number || kind == Editor::MainNumber;
    Mouse(MOUSE_HIDE);
    SetVideoPage(0);
    Mouse(MOUSE_HIDE);
    if (number) {
        VPixelColor = f.background;
        Bar(x, y, x + 3 * VTextSize, y + VTextSize - 1);
        f.text[1] = 0;
    }
    if (kind == Editor::ChangeText)
        while (f.text[f.cursor] != 0)
            ++f.cursor;
    f.text[f.cursor] = PLACEHOLDER;
    long boardtime = 0;
    while (f.text[f.cursor] != 0) {
        if (panel)
            AnimateBoard(panel, &boardtime);
        Blink(f);
        ScanCode key = GetKey();
        f.text[f.cursor] = key;
        if (number)
            f.text[f.cursor + 1] = 0;
        if (key == 0 || key >= 100) {
            f.text[f.cursor] = PLACEHOLDER;
            continue;
        }
        if (number)
            NumberKey(f, key, minnum, maxnum);
        else
            TextKey(f, key, maxlength, kind == Editor::ChangeText);
    }
    SetVideoPage(page);
    VPixelColor = f.foreground;
    if (page == 1)
        PutScanText(x, y, f.text);
    Mouse(MOUSE_SHOW);
    FreeImage(panel);
}

uint32_t EnterNumber(Editor kind, int x, int y, uint32_t minnum, uint32_t maxnum)
{
    auto text = static_cast<ScanString>(I_Alloc(NUMBERLENGTH));
    text[0] = 0;
    Edit(kind, x, y, text, 0, minnum, maxnum);
    // Every accepted digit kept the value within maxnum, Enter at least minnum.
    auto value = uint32_t(TypedNumber(text));
    I_Free(text);
    return value;
}
}  // namespace

uint32_t InputNum(int x, int y, uint32_t minnum, uint32_t maxnum)
{
    return EnterNumber(Editor::Number, x, y, minnum, maxnum);
}

uint32_t MainInputNum(int x, int y, uint32_t minnum, uint32_t maxnum)
{
    return EnterNumber(Editor::MainNumber, x, y, minnum, maxnum);
}

ScanString InputScanString(int x, int y, int maxlength)
{
    if (maxlength < 0)
        maxlength = 0;
    auto text = static_cast<ScanString>(I_Alloc(std::size_t(maxlength) + 1));
    text[0] = 0;
    Edit(Editor::NewText, x, y, text, maxlength, 0, 0);
    return text;
}

void ChangeScanString(int x, int y, int maxlength, ScanString scanstring)
{
    Edit(Editor::ChangeText, x, y, scanstring, maxlength, 0, 0);
}

void PutScanText(int x, int y, const ScanCode *scanstring)
{
    char *text = ScanStringToAscii(scanstring);
    PutText(x, y, text);
    I_Free(text);
}

void PutScanChar(int x, int y, ScanCode scancode)
{
    char letter = ScanCodeToAscii(scancode);
    if (letter != 0)
        PutChar(x, y, letter);
}

void PutInt(int x, int y, int16_t num)
{
    ScanString text = IntToScanString(num);
    PutScanText(x, y, text);
    I_Free(text);
}

void PutLong(int x, int y, int32_t num)
{
    ScanString text = LongToScanString(num);
    PutScanText(x, y, text);
    I_Free(text);
}
