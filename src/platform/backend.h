// backend.h — what the platform's pieces provide to each other: the table
// every backend fills, and the layers they share. Not for the game: the
// game sees platform.h only.
//
// A backend (headless.cpp, sdl.cpp, web.cpp) talks to one machine: no
// display and a virtual clock, an SDL window, or a browser page. What does
// not depend on that machine lives once, beside them: the pacer (ticks,
// the idle sleep, pauses), the input queue, the frame (page 0, the palette,
// what was last shown), snapshots and files. platform.cpp chooses the
// backend once, in I_Init.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct PlatformOptions;

// ---- The backend table ---------------------------------------------------

struct Backend {
    // Program time 0 is now; the options say how it is counted.
    void (*start)(const PlatformOptions &opts);
    // Mode 0x13 opens the display (0 when none can be had); any other
    // closes it and clears page 0.
    int (*setVideoMode)(int mode);
    // Shows page 0 now, where anything shows it.
    void (*present)();
    // Program time in ms, not rounded to ticks, without pumping.
    long (*now)();
    // Events and frames; sleeps when the pacer says the game is idle.
    void (*pump)();
    // A pause of `ms` program milliseconds, pumping.
    void (*delay)(unsigned ms);
    // Closes the display and releases the machine (idempotent).
    void (*shutdown)();
    // After the settings files are written: storage that does not take
    // plain writes is told. False when that failed.
    bool (*settingsSaved)();
    // The window's icon through the current palette, index 0 transparent.
    void (*setIcon)(const uint8_t *indices, int width, int height);
    // The page: gives the browser its turn when one is due. The shared
    // pacing calls it whichever backend runs (nullptr: nothing to yield to).
    void (*yield)();
    // The current directory is where the player's files are kept (the
    // page's storage), whatever the usual choice would be.
    bool settingsHere;
};

extern const Backend HeadlessBackend;  // headless.cpp
extern const Backend SdlBackend;       // sdl.cpp, desktop builds
extern const Backend WebBackend;       // web.cpp, the browser build

// The one chosen by I_Init (headless until then), and the one this build
// shows a display with (platform.cpp lists them).
const Backend &Platform_Backend();
const Backend &Platform_DisplayBackend();

// Program time in ms, not rounded to ticks, without pumping.
long Platform_Now();

// What the build decides (platform.cpp): page 0 as its PNG, and the
// quickest comparison of byte ranges (page 0 is compared many times a
// second).
std::string Platform_Png(const uint8_t *pixels, int width, int height, const uint8_t *palette6);
bool Platform_SameBytes(const uint8_t *a, const uint8_t *b, std::size_t n);

// ---- Program end (system.cpp) ---------------------------------------------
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
// Called from the quit signal's handler, so async-signal-safe only: wakes
// a backend asleep in a wait that signals do not cut short (nullptr: none).
void Platform_SetQuitWake(void (*wake)());
// SIGINT, SIGTERM and SIGHUP request a quit; a file-size limit fails a
// write and a closed pipe fails it too (SIGXFSZ, SIGPIPE ignored).
void Platform_InstallSignalHandlers();
// A quit was requested: a call that waits gives up.
bool Platform_QuitRequested();

// ---- Pacer (pacer.cpp) -------------------------------------------------------
// Real milliseconds since the program started.
long Pacer_RealMs();
// Milliseconds rounded down to the last timer tick of 1000/18.2 ms.
long Pacer_TickTime(long ms);
// Milliseconds from `ms` to the next timer tick (at least 1).
long Pacer_UntilNextTick(long ms);
// The game's loop read the clock (I_Clock): it waits for time, not only
// for input.
void Pacer_ClockRead();
// Pacer_IdleSleep's answer for a loop that waits for input alone: no
// timeout (a held input change still bounds it).
constexpr long PACER_UNTIL_INPUT = 0x7FFFFFFF;
// The idle rule of a real-time pump, called once a pump: `happened` is
// whether anything came in or went out. Once the game's loop has had a
// whole pass of quiet pumps since the last tick or input, returns how long
// the pump may sleep: until input (PACER_UNTIL_INPUT) when the loop did not
// read the clock in that pass, else until the moment it said it waits for
// (I_IdleUntil) or the next tick, and never past a held input change;
// otherwise -1.
long Pacer_IdleSleep(bool happened, long now);
// The first program millisecond at which the clock (in ticks) reads `ms`
// or more.
long Pacer_ClockReaches(long ms);
// A pause on the real clock: `pumpOnce`, then `nap` for what is left,
// until `ms` have passed.
void Pacer_Pause(unsigned ms, void (*pumpOnce)(), void (*nap)(long ms));
// The page's turn, when the backend running has one to give (any backend
// in the browser build; nothing elsewhere).
void Pacer_Yield();

// ---- Input queue (input.cpp) -------------------------------------------------
struct KeyCode {
    uint8_t code;  // set-1 make code; 0 for a key the PC keyboard did not have
    bool enhanced;
};
// Resets key, button and queue state (I_Init).
void Input_Reset();
// Every pump and pause: the pointer goes on, and held changes whose time
// has come go on.
void Input_Step();
// The pointer the game sees is held where a change was made (one waits, or
// one was handed over at this pump): the player's motion waits its turn.
bool Input_HoldsPointer();
// The game moved the pointer: changes still waiting show it there.
void Input_PointerWarped(int x, int y);
// Releases every key the game believes held and both mouse buttons (the
// focus went elsewhere, the window closed).
void Input_LetGo();
// Program ms until a held key or button change may reach the game (it
// does at the next pump from then on); -1 when none waits.
long Input_DueIn();
// How many key and button changes have reached the game so far.
long Input_Delivered();
// The set-1 make code of the US key that bears the letter or digit `ch`
// (either case). False for any other character: such a key keeps its
// position instead. Lets a key act by the letter printed on it.
bool Input_UsKeyForChar(int ch, uint8_t *makecode);
// A backend's key `id` went down as `k`: remembered, so that its release
// comes up as the same key even if Shift or the layout changed what it
// prints meanwhile. A key already down keeps what it went down as.
KeyCode Input_KeyPressedAs(const std::string &id, KeyCode k);
// The key `id` came up: what its press went down as, or `k` when it was
// not seen going down.
KeyCode Input_KeyReleasedAs(const std::string &id, KeyCode k);

// ---- Frame (frame.cpp) ---------------------------------------------------------
// A 6-bit DAC component as an 8-bit one, rounded: every picture the
// platform makes of page 0 (window, page, snapshot, icon) uses it.
inline uint8_t Platform_Widen6(uint8_t c) { return uint8_t((c * 255 + 31) / 63); }
// The palette as 32-bit pixels: each 8-bit component at its shift, `extra`
// (an alpha) or'ed in.
void Frame_PixelTable(const uint8_t *palette6, int rshift, int gshift, int bshift, uint32_t extra,
                      uint32_t table[256]);
// Mode 0x13 is on (set by I_SetVideoMode).
bool Frame_On();
void Frame_SetOn(bool on);
// Page 0 and the palette are now what is shown.
void Frame_Shown();
// The next present must draw everything (a new display, a moved window).
void Frame_Forget();
// Page 0 or the palette moved on since the last present.
bool Frame_Dirty();
// Only page 0 moved on: the palette and the display are as shown.
bool Frame_PaletteAsShown();
// Rows first..last that differ from what is shown: the first and last of
// them; false when none does.
bool Frame_ChangedRows(int first, int last, int *top, int *bottom);
// The same, with the columns: the changed part of rows first..last
// (inclusive); false when none changed.
struct Band {
    int x0, y0, x1, y1;
};
bool Frame_ChangedBand(int first, int last, Band *band);

// ---- Files (files.cpp): what snapshots share with the settings ------------------
enum FileReplace {
    REPLACE_DONE,
    REPLACE_NOTPLAIN,  // the target (through links) is a FIFO, a device, a directory: untouched
    REPLACE_FAILED,    // errno says why; the old file is as it was
};
// I_ReplaceFile for any file: through links, a temporary file beside the
// target, renamed over it. `inPlace`: where no file may be created beside
// an existing one, that one is rewritten in place (for a line of settings:
// each state between reads as the old line or the new one).
FileReplace Files_Replace(const char *path, const std::string &bytes, bool inPlace);
// A fresh `target`.XXXXXX, created exclusively and never through a link;
// its descriptor, or -1.
int Files_CreateTemp(const std::string &target, unsigned mode, std::string *temp);
// Writes the bytes, flushes them to the disk and closes; false (errno set)
// if any step failed.
bool Files_WriteAndClose(int fd, const std::string &bytes);
// Removes the temporary files of `target` (the form Files_CreateTemp makes,
// plain, ours) that a killed write left more than ten minutes ago.
void Files_RemoveStale(const std::string &target);

// ---- Snapshots (snapshot.cpp) ------------------------------------------------
// A script's `snap FILE`: replaces FILE (through links) whole or not at
// all; a FIFO, a device or a directory is refused without waiting.
FileReplace Snapshot_Write(const char *path);
// F12: page 0 to the first free pimbly-NNN.png in the settings directory,
// saying on stderr where it went; a recording gets a `snap` line. The
// name is taken exclusively (a second copy of the game, a link left
// there, takes the next number) and holds a whole picture or nothing.
void Snapshot_WriteNext();

// ---- PNG encoders (pngwrite.cpp by libpng, pngstore.cpp without) ---------------
// A width x height 8-bit indexed PNG of `pixels` with a 256-entry palette of
// 6-bit components: the file's bytes ("" when it cannot be made).
std::string Png_Indexed(const uint8_t *pixels, int width, int height, const uint8_t *palette6);
// The same uncompressed (stored deflate blocks), for builds without libpng.
std::string Png_StoredIndexed(const uint8_t *pixels, int width, int height, const uint8_t *palette6);

// ---- Headless backend (headless.cpp) --------------------------------------------
long Headless_Now();
void Headless_Pump();
void Headless_Delay(unsigned ms);
// Headless with pacing: program time may not run ahead of real time.
void Headless_SetPaced(bool paced);
// Back to program time 0 (tests).
void Headless_ResetClock();

// ---- Window backend (sdl.cpp): what tests and benchmarks look at -----------------
bool Sdl_IsOpen();
// Converts page 0 through the palette and shows it now (also counted).
void Sdl_PresentNow();
// Frames presented since the window opened.
long Sdl_PresentCount();

// ---- Mouse layer (mouselayer.cpp) ------------------------------------------------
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
// Back to the state of a fresh program (tests).
void Mouse_ResetLayer();

// ---- Script runner (script.cpp) ----------------------------------------------------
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

// ---- Recording a session (record.cpp) ------------------------------------------
// --record FILE: the player's input written as a script, each command at
// its program time. All do nothing unless a recording was opened.
// Opens FILE without waiting (a FIFO nobody reads is refused) and writes
// its head (the seed); false after a message. Each line goes out in one
// write: a kill leaves whole lines. A write that fails says so on stderr,
// ends the recording there (a part line is cut off) and the program's
// status becomes RECORD_FAILED_STATUS.
bool Record_Open(const std::string &path, unsigned seed);
constexpr int RECORD_FAILED_STATUS = 3;
// RECORD_FAILED_STATUS once a write failed, else 0.
int Record_Status();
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
