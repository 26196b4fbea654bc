// backend.h — the table every backend fills, and the one chosen. Not for
// the game: the game sees platform.h only.
//
// A backend (headless/, window/, web/) talks to one machine: no display
// and a virtual clock, an SDL window, or a browser page. What does not
// depend on that machine lives once, in shared/, each piece with its own
// header. platform.cpp chooses the backend once, in I_Init.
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
    // Program time is the wall clock's now, not counted in pumps: a starved
    // loop may see many ms between two (nullptr: never).
    bool (*realTime)();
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
