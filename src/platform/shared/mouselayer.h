// mouselayer.h — the mouse driver's stand-in: motion at the set speeds, buttons, the pointer the game sees.
#pragma once

// Relative motion in screen pixels at the desktop's own speed; the layer
// scales it by the set sensitivity and keeps the fractions.
void Mouse_MoveBy(double dx, double dy);
// Where the player has taken the pointer, without pumping (for use inside
// the pump); the game sees it there once no queued change holds it.
void Mouse_Peek(int *x, int *y);
// A button change reaching the game, made with the pointer at (x, y): its
// press or release is recorded there (the input queue calls it).
void Mouse_SetButton(int button, bool down, int x, int y);
// The pointer as the game sees it: at (x, y), kept in the ranges, or where
// the player has taken it (the input queue calls them).
void Mouse_ShowAt(int x, int y);
void Mouse_Follow();
