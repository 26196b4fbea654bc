// sdl.cpp — the window backend (first cut: not in yet, so there is no
// display to be had and the game reports so).
#include "platform/backend.h"
#include "platform/platform.h"

int Sdl_SetVideoMode(int) { return 0; }
long Sdl_Now() { return Headless_Now(); }
void Sdl_Pump() { Headless_Pump(); }
void Sdl_Delay(unsigned ms) { Headless_Delay(ms); }
void Sdl_Shutdown() {}
bool Sdl_IsOpen() { return false; }
void Sdl_PresentNow() {}
long Sdl_PresentCount() { return 0; }
