// bench_window.h — the window the presenting benchmarks draw in, with a frame of every colour.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/platform.h"

// On SDL's dummy driver unless PIMBLY_BENCH_DISPLAY is set (then whatever
// SDL finds, e.g. under xvfb-run); false when no window opens.
inline bool OpenBenchWindow()
{
    if (!std::getenv("PIMBLY_BENCH_DISPLAY"))
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    I_Init(PlatformOptions{});
    for (int i = 0; i < 256; ++i)
        I_SetPaletteEntry(i, i & 63, (i >> 2) & 63, 63 - (i & 63));
    for (int i = 0; i < SCREENBYTES; ++i)
        I_Screen[i] = uint8_t(i * 7 + i / 320);
    return I_SetVideoMode(0x13) != 0;
}
