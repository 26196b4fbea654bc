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

// Mouse(function, ...): a driver function number or one of the game's own
// commands 1, 2, 1000, 1001. Overloads stand for the original's arguments.
int Mouse(int function);                                  // 1, 2, 1000, 1001, others
int Mouse(int function, int *a);                          // 0
int Mouse(int function, int a, int b);                    // 4, 7, 8
int Mouse(int function, int *a, int *b);                  // 27
int Mouse(int function, int *a, int *b, int *c);          // 3, 5, 6, 11
int Mouse(int function, int a, int b, int c);             // 26
