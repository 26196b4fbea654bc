// io.h — buttons and button lists, input polling, text and number entry.
#pragma once

#include <cstdint>

#include "keyboard.h"

struct button {
    int16_t left, right, top, bottom;
    int16_t index;
    int16_t keychar;
    int16_t pushed;
    int16_t textsize;
    ScanCode keyscan;
    char *string;
    button *next;
};
using ButtonList = button *;

ButtonList CreateButton(int left, int top, int right, int bottom, const char *string, int keychar,
                        int index);
void DrawButtons(ButtonList list);
void EraseButtons(ButtonList list);
void DestroyButtons(ButtonList list);

int CheckButtonInput(ButtonList buttonlist);
int CheckGameInput(int *lastx, int *lasty);
// Keyboard play on the game screen: the arrow keys take the pointer to the
// middle of the neighbouring face, Space or Enter act as the left button
// over the faces. `fresh`: only presses from now on count (on entering the
// screen, after an option that may have left a key held).
void CheckGameKeys(bool fresh);
// Keyboard play starts from "up" on a new or redrawn board: Space or Enter
// held now count only once pressed again, and a face they hold down is let
// go without a move (one the mouse button holds stays pressed).
void ResetGameKeys(int *lastx, int *lasty);

uint32_t InputNum(int x, int y, uint32_t minnum, uint32_t maxnum);
uint32_t MainInputNum(int x, int y, uint32_t minnum, uint32_t maxnum);
ScanString InputScanString(int x, int y, int maxlength);
void ChangeScanString(int x, int y, int maxlength, ScanString scanstring);
void PutScanText(int x, int y, const ScanCode *scanstring);
void PutScanChar(int x, int y, ScanCode scancode);
void PutInt(int x, int y, int16_t num);
void PutLong(int x, int y, int32_t num);
