// bench_scale.cpp — one frame presented in each of the window's picture
// modes, at 960x720 and at 1920x1080: the whole frame (a palette step, as
// a fade does) and one changed pixel (as the main menu's board changes).
// On SDL's dummy driver unless PIMBLY_BENCH_DISPLAY is set (then whatever
// SDL finds, e.g. under xvfb-run).
//
// The mode is reached with F9 presses from the one the window starts in
// (0: 4:3 sharp, 1: 4:3 nearest, 2: square pixels), so the same file also
// measures a build that has other modes behind F9.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstdlib>

#include "bench_window.h"
#include "platform/window/window.h"
#include "platform/platform.h"

namespace {

void PressF9()
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_F9;
    e.key.keysym.sym = SDLK_F9;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    I_Pump();
}

// Args: F9 presses, output width, output height, whole frames (1) or one
// changed pixel (0).
void BM_PresentScaled(benchmark::State &state)
{
    if (!OpenBenchWindow()) {
        state.SkipWithError("no display");
        return;
    }
    for (int i = 0; i < state.range(0); ++i)
        PressF9();
    int w = int(state.range(1)), h = int(state.range(2));
    SDL_Window *window = SDL_GetWindowFromID(1) ? SDL_GetWindowFromID(1) : SDL_GetKeyboardFocus();
    SDL_SetWindowSize(window, w, h);
    for (int i = 0; i < 5; ++i)
        I_Delay(20);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    if (ww != w || wh != h) {
        state.SkipWithError("the window would not take the size");
        I_SetVideoMode(3);
        return;
    }
    bool whole = state.range(3) != 0;
    Sdl_PresentNow();
    uint8_t v = 0;
    for (auto _ : state) {
        ++v;
        if (whole)
            I_SetPaletteEntry(200, v & 63, 0, 0);
        else
            I_Screen[100 * SCREENWIDTH + 160] = v;
        Sdl_PresentNow();
    }
    I_SetVideoMode(3);
}
BENCHMARK(BM_PresentScaled)
    ->ArgNames({"f9", "w", "h", "whole"})
    ->ArgsProduct({{0, 1, 2}, {960}, {720}, {1, 0}})
    ->ArgsProduct({{0, 1, 2}, {1920}, {1080}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
