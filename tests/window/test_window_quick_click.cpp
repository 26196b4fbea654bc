// test_window_quick_click.cpp — the window backend on SDL's dummy driver: a
// press, a release and a motion that arrive in one pump leave the click
// where it was made.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <vector>

#include "platform/shared/pacer.h"
#include "platform/window/window.h"
#include "platform/platform.h"

namespace {

class WindowQuickClick : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        unsetenv("SDL_RENDER_DRIVER");
        ASSERT_EQ(I_Init(PlatformOptions{}), 0);  // the window backend
        ASSERT_NE(I_SetVideoMode(0x13), 0);
        ASSERT_TRUE(Sdl_IsOpen());
        int buttons;
        I_MouseReset(&buttons);
        SDL_Window *window = SDL_GetWindowFromID(1) ? SDL_GetWindowFromID(1) : SDL_GetKeyboardFocus();
        ASSERT_TRUE(window);
        id = SDL_GetWindowID(window);
        SDL_GetWindowSize(window, &w, &h);
        I_Delay(40);
    }
    void TearDown() override { I_SetVideoMode(3); }

    // An event at the middle of screen pixel (x, y); the frame fills the window.
    void Push(Uint32 type, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        int wx = (2 * x + 1) * w / 640, wy = (2 * y + 1) * h / 400;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = id;
            e.motion.x = wx;
            e.motion.y = wy;
        } else {
            e.button.windowID = id;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = wx;
            e.button.y = wy;
        }
        SDL_PushEvent(&e);
    }

    Uint32 id = 0;
    int w = 0, h = 0;
};

TEST_F(WindowQuickClick, PressReleaseAndMotionInOnePumpActWhereTheClickWasMade)
{
    Push(SDL_MOUSEBUTTONDOWN, 40, 30);
    Push(SDL_MOUSEBUTTONUP, 40, 30);
    Push(SDL_MOUSEMOTION, 250, 170);
    struct Seen {
        int x, y, buttons;
    };
    std::vector<Seen> seen;
    // The game's own polling: each read pumps; real time, so give it up to a second.
    long from = Pacer_RealMs();
    do {
        Seen s{};
        I_MouseGetPos(&s.x, &s.y, &s.buttons);
        seen.push_back(s);
    } while ((seen.back().buttons & 1) && Pacer_RealMs() - from < 1000);
    ASSERT_GE(seen.size(), 2u);
    for (const Seen &s : seen) {
        EXPECT_EQ(s.x, 40) << "held where the click was made";
        EXPECT_EQ(s.y, 30);
    }
    EXPECT_EQ(seen.front().buttons, 1) << "the press is seen";
    EXPECT_EQ(seen.back().buttons, 0) << "then the release";
    int count, x, y;
    I_MouseReleases(0, &count, &x, &y);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    int b;
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(x, 250) << "then the pointer goes where the motion took it";
    EXPECT_EQ(y, 170);
}

}  // namespace
