// testhooks.h — what only tests and benchmarks reach for: resets to a fresh
// program and counters. No game module includes it; each is defined beside
// the state it resets or counts.
#pragma once

// Back to program time 0 (headless.cpp).
void Headless_ResetClock();
// The mouse layer as a fresh program has it (mouselayer.cpp).
void Mouse_ResetLayer();
// Drops any loaded script (script.cpp).
void Script_Clear();
// No board handed in, none counted (boards.cpp).
void Platform_ResetBoards();
// No pads, nothing held for one (pad.cpp).
void Pad_Reset();
// Held input changes wait for the time the game asks for as on a real
// clock (1), not (0), or as the backend says (-1) (input.cpp).
void Input_CountAskedTime(int on);
// Frames the window presented since it opened (sdl.cpp).
long Sdl_PresentCount();
// The keyboard handler is installed (keyboard.cpp, a game module: its
// tests look at it here so the game's headers need not say it).
bool KeyboardInstalled();
