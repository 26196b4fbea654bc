// backend.h — what the platform's pieces (window, headless clock, mouse
// layer, script runner) provide to each other. Not for the game: the game
// sees platform.h only.
#pragma once

#include <cstdint>
#include <string>

// A 6-bit DAC component as an 8-bit one, rounded: every picture the
// platform makes of page 0 (window, page, snapshot, icon) uses it.
inline uint8_t Platform_Widen6(uint8_t c) { return uint8_t((c * 255 + 31) / 63); }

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
// Program time in ms, not rounded to ticks, without pumping.
long Platform_Now();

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
// Program time 0 is now; `record`: count it as headless does (--record).
void Sdl_StartClock(bool record);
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
inline void Window_StartClock(bool) {}  // the page does not record
#else
inline int Window_SetVideoMode(int mode) { return Sdl_SetVideoMode(mode); }
inline long Window_Now() { return Sdl_Now(); }
inline void Window_Pump() { Sdl_Pump(); }
inline void Window_Delay(unsigned ms) { Sdl_Delay(ms); }
inline void Window_Shutdown() { Sdl_Shutdown(); }
inline void Window_StartClock(bool record) { Sdl_StartClock(record); }
#endif

// ---- Mouse layer (mouselayer.cpp) ------------------------------------------
// Relative motion in screen pixels at the desktop's own speed; the layer
// scales it by the set sensitivity and keeps the fractions.
void Mouse_MoveBy(double dx, double dy);
// The position, without pumping (for use inside the pump).
void Mouse_Peek(int *x, int *y);
// A button change reaching the game (the input queue calls it).
void Mouse_SetButton(int button, bool down);
// Back to the state of a fresh program (tests).
void Mouse_ResetLayer();

// ---- Key events (common.cpp) ---------------------------------------------
// Releases every key the game believes held (focus lost, window closed).
void Platform_ReleaseAllKeys();
// Program ms until a held key or button change may reach the game (it
// does at the next pump from then on); -1 when none waits.
long Platform_InputDueIn();
// How many key and button changes have reached the game so far.
long Platform_InputDelivered();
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
// The name Script_KeyCode reads back as this key ("A", "E0:Up", "0x54").
std::string Script_KeyName(uint8_t code, bool enhanced);
// The seed a script's `seed N` line gives; false when it has none.
bool Script_Seed(unsigned *seed);

// ---- Recording a session (record.cpp) --------------------------------------
// --record FILE: the player's input written as a script, each command at
// its program time. All do nothing unless a recording was opened.
// Opens FILE and writes its head (the seed); false after a message.
bool Record_Open(const std::string &path, unsigned seed);
void Record_Key(uint8_t makecode, bool enhanced, bool down);
void Record_Button(int button, bool down);
// The pointer as the player's motion left it (screen pixels).
void Record_Move(int x, int y);
void Record_Snap(const std::string &file);
// A board handed in (I_RequestBoard), as a `board` line.
void Record_Board(const std::string &text);
// Writes the time of the end and closes the file.
void Record_Close();

// ---- Shared boards (boards.cpp) ----------------------------------------------
// Counts the changes of the board the game names, for a backend that shows it.
long Platform_BoardChanges();
// Back to the state of a fresh program (tests).
void Platform_ResetBoards();
