// test_graphics_startup.cpp — starting and stopping graphics: the state after start-up, repeated calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "graphics.h"
#include "platform/platform.h"

namespace {

// The start-up test takes graphics through one full life: stop before any start, start, start
// again, stop, stop again. Global state is spoiled before the steps that should reset it, so a
// value that merely survived can't pass for a default. This helper checks that all 320 x 200 =
// 64000 bytes of a page were cleared.
bool AllZero(const uint8_t *page)
{
    for (int i = 0; i < 64000; ++i)
        if (page[i])
            return false;
    return true;
}

TEST(Startup, InitGraphicsGivesTheDefaultsAndKillGraphicsUndoesThem)
{
    ASSERT_EQ(chdir(PIMBLY_SOURCE_DIR "/data"), 0);  // where sphere.dat is
    KillGraphics();  // not started: nothing happens
    EXPECT_EQ(GraphicsStarted, 0);

    // Screen, clip rectangle, colour and text size all get values that differ from the defaults
    // checked below.
    std::memset(I_Screen, 5, 64000);
    SetClipRect(10, 10, 20, 20);
    SetColor(1, 50);
    SetTextSize(5);
    ASSERT_EQ(InitGraphics(), 1);
    EXPECT_EQ(GraphicsStarted, 1);
    ASSERT_NE(VBufferPage, nullptr);
    EXPECT_EQ(GetVideoPage(), 0);
    EXPECT_TRUE(AllZero(I_Screen));
    EXPECT_TRUE(AllZero(VBufferPage));
    EXPECT_EQ(VMinX, 0);
    EXPECT_EQ(VMinY, 0);
    EXPECT_EQ(VMaxX, 319);
    EXPECT_EQ(VMaxY, 199);
    EXPECT_EQ(VColorSpan, 64);
    EXPECT_EQ(VColor, 255);
    EXPECT_EQ(VPixelColor, 255);
    EXPECT_EQ(VBackColor, 0);
    EXPECT_EQ(VFillColor, 0);
    EXPECT_EQ(VFillStyle, 0);
    EXPECT_EQ(VLineStyle, 1);
    EXPECT_EQ(VLineThick, 1);
    EXPECT_EQ(VTextSize, 8);
    const uint8_t *white = I_Palette() + 3 * 255;
    // Palette components run from 0 to 63, so white adds up to 189.
    EXPECT_EQ(white[0] + white[1] + white[2], 3 * 63);
    EXPECT_NE(smile, nullptr);
    EXPECT_NE(outsmile, nullptr);
    EXPECT_NE(surprisedsmile, nullptr);

    // Started already: nothing changes.
    uint8_t *buffer = VBufferPage;
    // Page 1 and colour index 63 differ from the defaults 0 and 255, so a second start that ran
    // the set-up again would show.
    SetVideoPage(1);
    SetColor(0, 100);
    EXPECT_EQ(InitGraphics(), 1);
    EXPECT_EQ(VBufferPage, buffer);
    EXPECT_EQ(GetVideoPage(), 1);
    EXPECT_EQ(VColor, 63);

    FreeSmiles();
    // Dirtied again so that the blank screen below must come from KillGraphics.
    std::memset(I_Screen, 5, 64000);
    KillGraphics();
    EXPECT_EQ(GraphicsStarted, 0);
    EXPECT_EQ(VBufferPage, nullptr);
    EXPECT_EQ(GetVideoPage(), 0);
    EXPECT_TRUE(AllZero(I_Screen));
    SetVideoPage(1);  // no buffer any more: drawing stays on the screen
    EXPECT_EQ(GetVideoPage(), 0);
    KillGraphics();
    EXPECT_EQ(GraphicsStarted, 0);
}

}  // namespace
