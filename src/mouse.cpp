// mouse.cpp — the one entry to the mouse, and the game's own pointer drawn over a saved block.
#include "mouse.h"

#include <cstdio>

#include "board.h"
#include "platform/platform.h"

int usemouse = 0;
int mousexspeed = 50, mouseyspeed = 50;
int lastshowx = 0, lastshowy = 0;
Image Screen = nullptr;

// Bit 15 is the leftmost column; the hot spot is column 5 of row 0.
const unsigned short mask[16] = {0x0DB0, 0x1248, 0x7004, 0x9004, 0x8004, 0x4004, 0x2008, 0x1FF0};
const unsigned short cursor[16] = {0x0000, 0x0DB0, 0x0FF8, 0x6FF8, 0x7FF8, 0x3FF8, 0x1FF0, 0x0000};

namespace {
constexpr int HOTSPOTX = 5;

void PlotPattern(const unsigned short pattern[16])
{
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j)
            if (pattern[i] & (1u << (15 - j)))
                PutPixel(lastshowx - HOTSPOTX + j, lastshowy + i);
}

// The speeds mouse.dat gives; anything it does not give stays 50.
void ReadMouseSettings()
{
    int first = 50, second = 50;
    int read = ScanTwoNumbers(I_SettingsPath("mouse.dat").c_str(), &first, &second);
    mousexspeed = read >= 1 ? first : 50;
    mouseyspeed = read >= 2 ? second : 50;
}

int RefreshPointer()
{
    int x, y, buttons;
    Mouse(MOUSE_GETPOS, &x, &y, &buttons);
    if (x == lastshowx && y == lastshowy)
        return 1;
    HideMouse();
    ShowMouse();
    if (GetVideoPage() == 1)
        ShowBuffer();
    return 1;
}
}  // namespace

int InitMouse(int *buttons)
{
    mousexspeed = mouseyspeed = 50;
    usemouse = 1;
    if (Mouse(MOUSE_RESET, buttons) == 0) {
        usemouse = 0;
        std::printf("No mouse found.\n.");
        std::fflush(stdout);
        return 0;
    }
    ReadMouseSettings();
    FreeImage(Screen);  // a second start-up must not leak the first block
    Screen = AllocImageSpace(16, 16);
    GetImage(0, 0, 15, 15, Screen);
    Mouse(MOUSE_SETSPEED, mousexspeed, mouseyspeed, MOUSE_THRESHOLD);
    Mouse(MOUSE_WHOLESCREEN);
    Mouse(MOUSE_SETPOS, 160, 100);
    return 1;
}

void KillMouse()
{
    FreeImage(Screen);
    Screen = nullptr;
}

void ShowMouse()
{
    if (!Screen)
        return;
    int buttons;
    Mouse(MOUSE_GETPOS, &lastshowx, &lastshowy, &buttons);
    GetImage(lastshowx - HOTSPOTX, lastshowy, lastshowx + 10, lastshowy + 15, Screen);
    SetColor(3, 0);
    PlotPattern(mask);
    SetColor(3, 100);
    PlotPattern(cursor);
}

void HideMouse()
{
    if (!Screen)
        return;
    // GetImage clipped the block at the left edge, so it starts at column 0.
    PutImage(lastshowx < HOTSPOTX ? 0 : lastshowx - HOTSPOTX, lastshowy, Screen);
}

// Driver calls that report nothing in AX leave it as it came in: the
// function number.
int Mouse(int function)
{
    if (!usemouse)
        return 0;
    switch (function) {
    case MOUSE_RESET:
        return I_MouseReset(nullptr);
    case MOUSE_SHOW:
        ShowMouse();
        return 1;
    case MOUSE_HIDE:
        HideMouse();
        return 1;
    case MOUSE_WHOLESCREEN:
        Mouse(MOUSE_XRANGE, 0, 318);
        Mouse(MOUSE_YRANGE, 0, 198);
        return 1;
    case MOUSE_REFRESH:
        return RefreshPointer();
    default:
        return 0;
    }
}

int Mouse(int function, int *a)
{
    if (!usemouse)
        return 0;
    if (function == MOUSE_RESET)
        return I_MouseReset(a);
    return 0;
}

int Mouse(int function, int a, int b)
{
    if (!usemouse)
        return 0;
    switch (function) {
    case MOUSE_SETPOS:
        I_MouseSetPos(a, b);
        return function;
    case MOUSE_XRANGE:
        I_MouseSetXRange(a, b);
        return function;
    case MOUSE_YRANGE:
        I_MouseSetYRange(a, b);
        return function;
    default:
        return 0;
    }
}

int Mouse(int function, int *a, int *b)
{
    if (!usemouse)
        return 0;
    if (function != MOUSE_GETSPEED)
        return 0;
    int threshold;
    I_MouseGetSpeed(a, b, &threshold);
    mousexspeed = *a;
    mouseyspeed = *b;
    return function;
}

int Mouse(int function, int *a, int *b, int *c)
{
    if (!usemouse)
        return 0;
    switch (function) {
    case MOUSE_GETPOS:
        I_MouseGetPos(a, b, c);
        return function;
    case MOUSE_PRESSES:
    case MOUSE_RELEASES: {
        // The third int names the button going in and holds the count coming out.
        int count;
        int state = function == MOUSE_PRESSES ? I_MousePresses(*c, &count, a, b)
                                              : I_MouseReleases(*c, &count, a, b);
        *c = count;
        return state;
    }
    case MOUSE_MOTION:
        I_MouseMotion(a, b);
        *c = 0;  // the driver leaves BX as it came in
        return function;
    default:
        return 0;
    }
}

int Mouse(int function, int a, int b, int c)
{
    if (!usemouse)
        return 0;
    if (function != MOUSE_SETSPEED)
        return 0;
    I_MouseSetSpeed(a, b, c);
    mousexspeed = a;
    mouseyspeed = b;
    return function;
}
