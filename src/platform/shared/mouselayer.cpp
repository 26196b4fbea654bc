// mouselayer.cpp — stands in for the resident mouse driver: position,
// buttons, press/release records, ranges, motion counters, sensitivity.
// Every backend feeds it (the window, the page, a script); everything is in
// screen pixels.
//
// Two positions: where the player has taken the pointer (motion, and the
// game's own moves of it), and where the game sees it. They differ only
// while the input queue holds a change back: the game then sees the
// pointer where that change was made (input.cpp).
#include <algorithm>
#include <cmath>

#include "platform/shared/mouselayer.h"
#include "platform/shared/input.h"
#include "platform/headless/record.h"
#include "platform/testhooks.h"
#include "platform/platform.h"

namespace {
constexpr int BUTTONS = 2;

struct ButtonRecord {
    int count = 0;  // since the last query
    int x = 0, y = 0;  // where the last one happened
};

struct MouseState {
    int x = SCREENWIDTH / 2, y = SCREENHEIGHT / 2;  // as the game sees it
    int realX = SCREENWIDTH / 2, realY = SCREENHEIGHT / 2;  // as the player left it
    int buttons = 0;  // bit 0 left, bit 1 right
    ButtonRecord presses[BUTTONS], releases[BUTTONS];
    int minX = 0, maxX = SCREENWIDTH - 1, minY = 0, maxY = SCREENHEIGHT - 1;
    int motionX = 0, motionY = 0;
    int xspeed = 50, yspeed = 50, threshold = 64;
    double fracX = 0, fracY = 0;  // parts of a pixel not moved yet
};

MouseState mouse;

void ClampIntoRanges()
{
    mouse.x = std::clamp(mouse.x, mouse.minX, mouse.maxX);
    mouse.y = std::clamp(mouse.y, mouse.minY, mouse.maxY);
    mouse.realX = std::clamp(mouse.realX, mouse.minX, mouse.maxX);
    mouse.realY = std::clamp(mouse.realY, mouse.minY, mouse.maxY);
}

// A range as the driver takes it: either order, and never off the screen.
void SetRange(int a, int b, int limit, int *lo, int *hi)
{
    if (a > b)
        std::swap(a, b);
    *lo = std::clamp(a, 0, limit);
    *hi = std::clamp(b, 0, limit);
    ClampIntoRanges();
}

// 50 is the desktop's own speed; out-of-range settings are kept as set but
// move the pointer as the nearest sane one would.
double SpeedFactor(int speed) { return std::clamp(speed, 1, 100) / 50.0; }

// The player's motion; the game sees it at once unless a queued change
// holds the pointer where that change was made.
void MoveTo(int x, int y)
{
    int oldX = mouse.realX, oldY = mouse.realY;
    mouse.realX = x;
    mouse.realY = y;
    ClampIntoRanges();
    mouse.motionX += mouse.realX - oldX;
    mouse.motionY += mouse.realY - oldY;
    if (!Input_HoldsPointer())
        Mouse_Follow();
}

int TakeRecord(ButtonRecord *records, int button, int *count, int *x, int *y)
{
    if (button < 0 || button >= BUTTONS) {
        *count = 0;
        *x = mouse.x;
        *y = mouse.y;
        return mouse.buttons;
    }
    ButtonRecord &r = records[button];
    *count = r.count;
    *x = r.x;
    *y = r.y;
    r.count = 0;
    return mouse.buttons;
}
}  // namespace

int I_MouseReset(int *buttons)
{
    if (I_Options().noMouse) {
        if (buttons)
            *buttons = 0;
        return 0;
    }
    int held = mouse.buttons;  // the hand on the mouse does not let go
    mouse = MouseState{};
    mouse.buttons = held;
    Input_PointerWarped(mouse.x, mouse.y);
    if (buttons)
        *buttons = BUTTONS;
    return -1;
}

void I_MouseGetPos(int *x, int *y, int *buttons)
{
    I_Pump();
    *x = mouse.x;
    *y = mouse.y;
    *buttons = mouse.buttons;
}

// The game moving the pointer moves it for every change still waiting too:
// in the order of things they come before the move, as the driver's own
// records would, and keep only their press and release records.
void I_MouseSetPos(int x, int y)
{
    mouse.x = mouse.realX = x;
    mouse.y = mouse.realY = y;
    mouse.fracX = mouse.fracY = 0;
    ClampIntoRanges();
    Input_PointerWarped(mouse.x, mouse.y);
}

int I_MousePresses(int button, int *count, int *x, int *y)
{
    I_Pump();
    return TakeRecord(mouse.presses, button, count, x, y);
}

int I_MouseReleases(int button, int *count, int *x, int *y)
{
    I_Pump();
    return TakeRecord(mouse.releases, button, count, x, y);
}

void I_MouseSetXRange(int min, int max) { SetRange(min, max, SCREENWIDTH - 1, &mouse.minX, &mouse.maxX); }
void I_MouseSetYRange(int min, int max) { SetRange(min, max, SCREENHEIGHT - 1, &mouse.minY, &mouse.maxY); }

void I_MouseMotion(int *dx, int *dy)
{
    I_Pump();
    *dx = mouse.motionX;
    *dy = mouse.motionY;
    mouse.motionX = mouse.motionY = 0;
}

void I_MouseSetSpeed(int xspeed, int yspeed, int threshold)
{
    mouse.xspeed = xspeed;
    mouse.yspeed = yspeed;
    mouse.threshold = threshold;
}

void I_MouseGetSpeed(int *xspeed, int *yspeed, int *threshold)
{
    *xspeed = mouse.xspeed;
    *yspeed = mouse.yspeed;
    *threshold = mouse.threshold;
}

void I_InjectMouseMove(int x, int y)
{
    mouse.fracX = mouse.fracY = 0;
    int oldX = mouse.realX, oldY = mouse.realY;
    MoveTo(x, y);
    if (mouse.realX != oldX || mouse.realY != oldY)
        Record_Move(mouse.realX, mouse.realY);
}

void Mouse_SetButton(int button, bool down, int x, int y)
{
    if (button < 0 || button >= BUTTONS)
        return;
    int bit = 1 << button;
    if (bool(mouse.buttons & bit) == down)
        return;
    mouse.buttons ^= bit;
    ButtonRecord &r = down ? mouse.presses[button] : mouse.releases[button];
    ++r.count;
    r.x = x;
    r.y = y;
}

void Mouse_ShowAt(int x, int y)
{
    mouse.x = std::clamp(x, mouse.minX, mouse.maxX);
    mouse.y = std::clamp(y, mouse.minY, mouse.maxY);
}

void Mouse_Follow()
{
    mouse.x = mouse.realX;
    mouse.y = mouse.realY;
}

void Mouse_MoveBy(double dx, double dy)
{
    mouse.fracX += dx * SpeedFactor(mouse.xspeed);
    mouse.fracY += dy * SpeedFactor(mouse.yspeed);
    // A whole screen is the most one event can move; more is not motion.
    double wholeX = std::clamp(std::trunc(mouse.fracX), -1000.0, 1000.0);
    double wholeY = std::clamp(std::trunc(mouse.fracY), -1000.0, 1000.0);
    mouse.fracX -= wholeX;
    mouse.fracY -= wholeY;
    // Against an edge the motion is spent, not saved up for the way back.
    if (wholeX != 0 || wholeY != 0) {
        MoveTo(mouse.realX + int(wholeX), mouse.realY + int(wholeY));
        Record_Move(mouse.realX, mouse.realY);
    }
}

void Mouse_Peek(int *x, int *y)
{
    *x = mouse.realX;
    *y = mouse.realY;
}

void Mouse_ResetLayer() { mouse = MouseState{}; }
