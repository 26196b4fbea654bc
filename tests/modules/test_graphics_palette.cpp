// test_graphics_palette.cpp — the two palettes, the four fades and colour rotation.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "graphics.h"
#include "platform/platform.h"

namespace {

using Rgb = std::array<int, 3>;

// Palette tests that compare two copies of the colours: the arrays r, g and b, and the table
// behind I_Palette(), which holds three bytes per index. The helpers read one index from either
// copy, or save the arrays so that a later call can tell whether they changed. The palette is
// global, so each test starts by building its own, and the tests that alter the arrays finish by
// putting the four-colour one back.
Rgb Hardware(int i)
{
    const uint8_t *p = I_Palette() + 3 * i;
    return {p[0], p[1], p[2]};
}
Rgb Arrays(int i) { return {r[i], g[i], b[i]}; }

struct Arrays3 {
    unsigned char r_[256], g_[256], b_[256];
};
Arrays3 Save()
{
    Arrays3 s;
    std::memcpy(s.r_, r, 256);
    std::memcpy(s.g_, g, 256);
    std::memcpy(s.b_, b, 256);
    return s;
}
bool Same(const Arrays3 &s)
{
    return !std::memcmp(s.r_, r, 256) && !std::memcmp(s.g_, g, 256) && !std::memcmp(s.b_, b, 256);
}
bool HardwareShowsArrays()
{
    for (int i = 0; i < 256; ++i)
        if (Hardware(i) != Arrays(i))
            return false;
    return true;
}
bool HardwareBlack()
{
    for (int i = 0; i < 256; ++i)
        if (Hardware(i) != Rgb{0, 0, 0})
            return false;
    return true;
}

TEST(Palette, FourColourSpans)
{
    // Starting from the eight-colour palette makes the second call prove that it replaces the span
    // of 32 as well as the colours.
    InitPalette();
    InitFourColorPalette();
    EXPECT_EQ(VColorSpan, 64);
    EXPECT_EQ(Arrays(0), (Rgb{0, 0, 0}));
    EXPECT_EQ(Arrays(63), (Rgb{63, 0, 0}));
    EXPECT_EQ(Arrays(64), (Rgb{0, 0, 0}));
    // Index 100 is 36 steps into the green span that starts at 64; likewise 236 is 192 + 44, a
    // grey of 44.
    EXPECT_EQ(Arrays(100), (Rgb{0, 36, 0}));
    EXPECT_EQ(Arrays(191), (Rgb{63, 63, 0}));
    EXPECT_EQ(Arrays(236), (Rgb{44, 44, 44}));
    EXPECT_EQ(Arrays(255), (Rgb{63, 63, 63}));
    EXPECT_TRUE(HardwareShowsArrays());
}

TEST(Palette, EightColourSpans)
{
    InitPalette();
    EXPECT_EQ(VColorSpan, 32);
    // Seven spans climb by 2 per index, so 133 = 128 + 5 gives blue 10. The last one, from 224,
    // climbs by 1 and ends at 31.
    struct Case {
        int index;
        Rgb rgb;
    } cases[] = {
        {0, {0, 0, 0}},     {31, {62, 0, 0}},  {33, {0, 2, 0}},       {95, {62, 62, 0}},
        {127, {62, 62, 62}}, {133, {0, 0, 10}}, {161, {2, 0, 2}},      {195, {0, 6, 6}},
        {224, {0, 0, 0}},   {230, {6, 6, 6}},  {255, {31, 31, 31}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Arrays(c.index), c.rgb) << c.index;
    EXPECT_TRUE(HardwareShowsArrays());
    InitFourColorPalette();
}

TEST(Palette, FadesEndWhereTheySayAndKeepTheArrays)
{
    InitFourColorPalette();
    Arrays3 start = Save();

    FadeOut();
    EXPECT_TRUE(HardwareBlack());
    EXPECT_TRUE(Same(start));
    FadeOut();  // the arrays did not change, so again from the full palette
    EXPECT_TRUE(HardwareBlack());
    EXPECT_TRUE(Same(start));

    // FadeIn stops one step short: 63/64 of each component.
    FadeIn();
    // Fractions are dropped: 63 * 63 / 64 gives 62, 10 * 63 / 64 gives 9, and a component of 1
    // falls to 0.
    EXPECT_EQ(Hardware(255), (Rgb{62, 62, 62}));
    EXPECT_EQ(Hardware(10), (Rgb{9, 0, 0}));
    EXPECT_EQ(Hardware(1), (Rgb{0, 0, 0}));
    EXPECT_TRUE(Same(start));
    SetPalette();
    EXPECT_TRUE(HardwareShowsArrays());

    BlendOut();
    EXPECT_TRUE(HardwareBlack());
    EXPECT_TRUE(Same(start));
    SetPalette();
    EXPECT_TRUE(HardwareShowsArrays());

    // BlendIn arrives on the targets from black, whatever they are.
    r[7] = 10, g[7] = 20, b[7] = 30;
    r[8] = 63, g[8] = 0, b[8] = 1;
    Arrays3 targets = Save();
    BlendIn();
    EXPECT_TRUE(Same(targets));
    EXPECT_TRUE(HardwareShowsArrays());
    EXPECT_EQ(Hardware(7), (Rgb{10, 20, 30}));
    InitFourColorPalette();
}

TEST(Palette, EveryFadeStepPausesTenMilliseconds)
{
    InitFourColorPalette();
    struct Case {
        void (*fade)();
        // At 10 ms a step, 650 is 65 steps and 640 is 64.
        long ms;
    } cases[] = {{FadeOut, 650}, {FadeIn, 640}, {BlendOut, 640}, {BlendIn, 640}};
    for (const Case &c : cases) {
        long start = I_Clock();
        c.fade();
        long took = I_Clock() - start;
        // The clock reads in timer ticks of about 55 ms.
        EXPECT_GE(took, c.ms - 55);
        EXPECT_LE(took, c.ms + 55);
    }
    SetPalette();
}

TEST(Palette, RotateColorsMovesEntriesUp)
{
    InitFourColorPalette();
    // Entry 0 gets a colour found nowhere else in the palette, so its move to entry 1 can't be
    // confused with another black entry.
    r[0] = 5, g[0] = 6, b[0] = 7;
    Arrays3 start = Save();

    RotateColors(1);
    EXPECT_EQ(Arrays(0), (Rgb{start.r_[255], start.g_[255], start.b_[255]}));
    EXPECT_EQ(Arrays(1), (Rgb{5, 6, 7}));
    EXPECT_EQ(Arrays(65), (Rgb{0, 0, 0}));
    EXPECT_EQ(Arrays(66), (Rgb{0, 1, 0}));
    EXPECT_TRUE(HardwareShowsArrays());
    RotateColors(-1);
    EXPECT_TRUE(Same(start));

    // Whole turns of 256 in either direction must leave the palette as it was.
    for (int phase : {0, 256, -256, 512}) {
        RotateColors(phase);
        EXPECT_TRUE(Same(start)) << phase;
    }

    RotateColors(-1);
    Arrays3 minusOne = Save();
    // From one step down, +1 and +255 add up to a full turn, which leads back to the same state.
    RotateColors(1);
    RotateColors(255);
    EXPECT_TRUE(Same(minusOne));
    RotateColors(-300);  // -300 is -44
    RotateColors(44);
    EXPECT_TRUE(Same(minusOne));
    InitFourColorPalette();
}

}  // namespace
