// mouse.h — the one entry to the mouse, and the game's own pointer.
#pragma once

#include "graphics.h"

extern int usemouse;
extern int mousexspeed, mouseyspeed;
extern int lastshowx, lastshowy;
extern Image Screen;
extern const unsigned short mask[16], cursor[16];

int InitMouse(int *buttons);
void KillMouse();
void ShowMouse();
void HideMouse();

// The commands of Mouse: the driver's function numbers and the game's own.
enum MouseCommand {
    MOUSE_RESET = 0,          // (&buttons): 0 when there is no mouse
    MOUSE_SHOW = 1,           // draws the pointer (ShowMouse)
    MOUSE_HIDE = 2,           // erases it (HideMouse)
    MOUSE_GETPOS = 3,         // (&x, &y, &buttons)
    MOUSE_SETPOS = 4,         // (x, y); the drawn pointer stays until drawn again
    MOUSE_PRESSES = 5,        // (&x, &y, &button): the last press, the count since
    MOUSE_RELEASES = 6,       // (&x, &y, &button): the last release, the count since
    MOUSE_XRANGE = 7,         // (min, max)
    MOUSE_YRANGE = 8,         // (min, max)
    MOUSE_MOTION = 11,        // (&x, &y, &z): the motion counters
    MOUSE_SETSPEED = 26,      // (xspeed, yspeed, MOUSE_THRESHOLD)
    MOUSE_GETSPEED = 27,      // (&xspeed, &yspeed)
    MOUSE_WHOLESCREEN = 1000, // confines the pointer to the screen: x 0-318, y 0-198
    MOUSE_REFRESH = 1001,     // draws the pointer again where it moved
};

// The double-speed threshold every MOUSE_SETSPEED hands the driver.
constexpr int MOUSE_THRESHOLD = 100;

// Mouse(function, ...): a MouseCommand or any other driver function number.
// Overloads stand for the original's arguments.
int Mouse(int function);                                  // SHOW, HIDE, WHOLESCREEN, REFRESH, others
int Mouse(int function, int *a);                          // RESET
int Mouse(int function, int a, int b);                    // SETPOS, XRANGE, YRANGE
int Mouse(int function, int *a, int *b);                  // GETSPEED
int Mouse(int function, int *a, int *b, int *c);          // GETPOS, PRESSES, RELEASES, MOTION
int Mouse(int function, int a, int b, int c);             // SETSPEED
