// backend.h — what the platform's pieces (window, headless clock, mouse
// layer, script runner) provide to each other. Not for the game: the game
// sees platform.h only.
#pragma once

#include <cstdint>
#include <string>

// ---- Program end (system.cpp) --------------------------------------------
// Closes the display and releases the backend (idempotent).
void Backend_Shutdown();
// True once I_Exit has begun: pumps during the shutdown handler must not
// start a second exit.
bool Platform_Exiting();
// Set from a signal handler or the window's quit; the next pump ends the
// program with status 0.
void Platform_RequestQuit();
// Ends the program if a quit was requested (and no exit is under way).
void Platform_CheckQuit();

// ---- Clock helpers (common.cpp) ------------------------------------------
// Milliseconds rounded down to the last timer tick of 1000/18.2 ms.
long Platform_TickTime(long ms);

// ---- Headless backend (headless.cpp) ----------------------------------------
long Headless_Now();
void Headless_Pump();
void Headless_Delay(unsigned ms);
// Headless with pacing: program time may not run ahead of real time.
void Headless_SetPaced(bool paced);
// Back to program time 0 (tests).
void Headless_ResetClock();

// ---- Window backend (sdl.cpp) --------------------------------------------
int Sdl_SetVideoMode(int mode);
long Sdl_Now();
void Sdl_Pump();
void Sdl_Delay(unsigned ms);
void Sdl_Shutdown();
bool Sdl_IsOpen();
// Converts page 0 through the palette and shows it now (also counted).
void Sdl_PresentNow();
// Frames presented since the window opened.
long Sdl_PresentCount();

// ---- Browser backend (web.cpp, only in the Emscripten build) -----------------
int Web_SetVideoMode(int mode);
long Web_Now();
void Web_Pump();
void Web_Delay(unsigned ms);
void Web_Shutdown();

// The window the game runs in: SDL's on the desktop, the page's canvas in
// a browser.
#ifdef __EMSCRIPTEN__
inline int Window_SetVideoMode(int mode) { return Web_SetVideoMode(mode); }
inline long Window_Now() { return Web_Now(); }
inline void Window_Pump() { Web_Pump(); }
inline void Window_Delay(unsigned ms) { Web_Delay(ms); }
inline void Window_Shutdown() { Web_Shutdown(); }
#else
inline int Window_SetVideoMode(int mode) { return Sdl_SetVideoMode(mode); }
inline long Window_Now() { return Sdl_Now(); }
inline void Window_Pump() { Sdl_Pump(); }
inline void Window_Delay(unsigned ms) { Sdl_Delay(ms); }
inline void Window_Shutdown() { Sdl_Shutdown(); }
#endif

// ---- Mouse layer (mouselayer.cpp) ------------------------------------------
// Relative motion in screen pixels at the desktop's own speed; the layer
// scales it by the set sensitivity and keeps the fractions.
void Mouse_MoveBy(double dx, double dy);
// The position, without pumping (for use inside the pump).
void Mouse_Peek(int *x, int *y);
// Back to the state of a fresh program (tests).
void Mouse_ResetLayer();

// ---- Key events (common.cpp) ---------------------------------------------
// Releases every key the game believes held (focus lost, window closed).
void Platform_ReleaseAllKeys();
// The set-1 make code of the US key that bears the letter or digit `ch`
// (either case). False for any other character: such a key keeps its
// position instead. Lets a key act by the letter printed on it.
bool Platform_UsKeyForChar(int ch, uint8_t *makecode);

// ---- PNG without libpng (pngstore.cpp) -------------------------------------
// A width x height 8-bit indexed PNG of `pixels` with a 256-entry palette of
// 6-bit components, uncompressed: the file's bytes.
std::string Png_StoredIndexed(const uint8_t *pixels, int width, int height, const uint8_t *palette6);

// ---- Script runner (script.cpp) ------------------------------------------
// Reads and checks a whole script; 0 or the exit status after a message.
int Script_Load(const std::string &path);
// Checks script text; errors name `label` and the line. 0 or status 2.
int Script_LoadText(const std::string &text, const std::string &label);
// Program time at which the next command falls due; -1 when none is left.
long Script_NextDue();
// Carries out every command due at or before `now`, in order. The end of
// the script ends the program (I_Exit(0)).
void Script_RunDue(long now);
// Drops any loaded script (tests).
void Script_Clear();
// Set-1 make code for a script key name ("A", "Pg Up", "LShift", "0x1E",
// "E0:Up", case ignored). Returns false for an unknown name.
bool Script_KeyCode(const std::string &name, uint8_t *code, bool *enhanced);
