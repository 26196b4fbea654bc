// test_window_fullscreen.cpp — the window as --fullscreen opens it, and its
// icon call (on SDL's dummy driver: no display needed).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/window/window.h"
#include "platform/platform.h"

namespace {

SDL_Window *Window() { return SDL_GetWindowFromID(1) ? SDL_GetWindowFromID(1) : SDL_GetKeyboardFocus(); }

TEST(InstallWindow, FullscreenOptionStartsInFullScreenAndTheIconIsTaken)
{
    for (bool full : {false, true}) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        PlatformOptions opts;
        opts.fullscreen = full;
        ASSERT_EQ(I_Init(opts), 0);
        ASSERT_NE(I_SetVideoMode(0x13), 0) << SDL_GetError();
        ASSERT_NE(Window(), nullptr);
        Uint32 flags = SDL_GetWindowFlags(Window());
        EXPECT_EQ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP, full);
        std::vector<uint8_t> face(40 * 40, 0);
        face[20 * 40 + 20] = 130;
        I_SetIcon(face.data(), 40, 40);  // SDL keeps no icon to read back: it must not fail
        I_SetIcon(nullptr, 40, 40);
        I_SetVideoMode(3);
        EXPECT_FALSE(Sdl_IsOpen());
    }
    unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
