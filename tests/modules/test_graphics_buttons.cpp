// test_graphics_buttons.cpp — button faces: the sizing rule, bevels, caption and red hot-key letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics.h"
#include "support/support.h"
#include "platform/platform.h"

namespace {

constexpr int FACE = 236, BLACK = 0, RED = 63;

struct Buttons : PageTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PageTest::SetUp());
        InitFourColorPalette();
        SetTextSize(5);
    }
    // Bounding box of the pixels holding index; {-1,-1,-1,-1} when none.
    static std::vector<int> Extent(int index)
    {
        int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                if (At(x, y) == index) {
                    if (x1 < 0 || x < x1)
                        x1 = x;
                    if (y1 < 0)
                        y1 = y;
                    x2 = std::max(x2, x);
                    y2 = y;
                }
        return {x1, y1, x2, y2};
    }
    static int CountIndex(int index)
    {
        int n = 0;
        for (int i = 0; i < 64000; ++i)
            n += VBufferPage[i] == index;
        return n;
    }
};

TEST_F(Buttons, SizingRuleAtBothFontSizes)
{
    struct Case {
        int size;
        const char *caption;
        int width;
    } cases[] = {
        // Small font: glyph width + 1 each ("Puzzle Steps": 11 glyphs of 4, one T of 3, a space).
        {5, "Puzzle Steps", 59},
        {5, "Start", 23},
        {5, "", 0},
        {8, "Exit", 32},
        {16, "Hi", 32},
    };
    for (const Case &c : cases) {
        SetTextSize(c.size);
        int x2 = 0, y2 = 0;
        FindButtonCorners(205, 5, &x2, &y2, c.caption);
        EXPECT_EQ(x2, 205 + c.width + 4) << c.caption;
        EXPECT_EQ(y2, 5 + c.size + 5) << c.caption;
    }
    // A larger rectangle is kept.
    SetTextSize(5);
    int x2 = 300, y2 = 40;
    FindButtonCorners(205, 5, &x2, &y2, "Start");
    EXPECT_EQ(x2, 300);
    EXPECT_EQ(y2, 40);
}

// The bevel of the box (0, 0)-(5, 4): A..D are the lines' four intensities,
// from the outer top-left lines to the outer bottom-right ones.
const std::vector<std::string> bevel = {
    "AAAAAA",
    "ABBBBD",
    "AB..CD",
    "ABCCCD",
    "ADDDDD",
};

std::vector<std::string> Shades(int x, int y, const int index[4])
{
    std::vector<std::string> rows;
    for (int row = 0; row < 5; ++row) {
        std::string s;
        for (int c = 0; c < 6; ++c) {
            int v = VBufferPage[(y + row) * 320 + x + c];
            char ch = '?';
            for (int k = 0; k < 4; ++k)
                if (v == index[k])
                    ch = char('A' + k);
            s += v == 0 ? '.' : ch;
        }
        rows.push_back(s);
    }
    return rows;
}

TEST_F(Buttons, PushAndUnPushSwapTheBevelShades)
{
    const int raised[4] = {255, 245, 226, 217};  // intensities 100, 85, 55, 40
    const int sunken[4] = {217, 226, 245, 255};
    UnPushButton(10, 20, 15, 24);
    EXPECT_EQ(Shades(10, 20, raised), bevel);
    PushButton(40, 20, 45, 24);
    EXPECT_EQ(Shades(40, 20, sunken), bevel);

    // Pushing over a drawn button changes the border only.
    DrawButton(100, 100, 0, 0, "OK", 0);
    std::vector<uint8_t> up(VBufferPage, VBufferPage + 64000);
    PushButton(100, 100, 100 + 10 + 4, 110);
    for (int y = 102; y <= 108; ++y)
        for (int x = 102; x <= 112; ++x)
            ASSERT_EQ(At(x, y), up[y * 320 + x]) << x << "," << y;
    EXPECT_EQ(At(100, 100), 217);
    EXPECT_EQ(At(114, 110), 255);
}

TEST_F(Buttons, DrawButtonFaceCaptionAndHotKey)
{
    // "Puzzle Steps" with the hot key on its second letter: the red U sits
    // after the P's 4 columns and the gap.
    DrawButton(20, 30, 0, 0, "Puzzle Steps", 1);
    EXPECT_EQ(Extent(FACE), (std::vector<int>{22, 32, 20 + 59 + 2, 30 + 8}));
    EXPECT_EQ(At(20 + 63, 30 + 10), 217);  // the corner the sizing rule gave
    EXPECT_EQ(At(20 + 64, 30 + 10), 0);
    EXPECT_EQ(At(20 + 63, 30 + 11), 0);
    // U: rows 09 09 09 09 06, at x = 20 + 3 + 5.
    EXPECT_EQ(Extent(RED), (std::vector<int>{28, 33, 31, 37}));
    EXPECT_EQ(CountIndex(RED), 10);
    EXPECT_EQ(At(28, 33), RED);
    EXPECT_EQ(At(29, 33), FACE);
    // P in black at the caption's start: row 0 is 0E ("###." in width 4).
    EXPECT_EQ(At(23, 33), BLACK);
    EXPECT_EQ(At(25, 33), BLACK);
    EXPECT_EQ(At(26, 33), FACE);
    EXPECT_EQ(VColor, RED);

    // No hot key: -1 or a position past the caption's end.
    for (int keychar : {-1, 12, 40}) {
        ClearScreen();
        DrawButton(20, 30, 0, 0, "Puzzle Steps", keychar);
        EXPECT_EQ(CountIndex(RED), 0) << keychar;
        EXPECT_EQ(VColor, BLACK);
    }

    // A rectangle larger than the caption: kept, the caption still 3 pixels in.
    ClearScreen();
    DrawButton(0, 0, 100, 30, "Start", 0);
    EXPECT_EQ(Extent(FACE), (std::vector<int>{2, 2, 98, 28}));
    EXPECT_EQ(Extent(RED), (std::vector<int>{3, 3, 6, 7}));
}

TEST_F(Buttons, HotKeyOffsetAtTheScaledFont)
{
    SetTextSize(8);
    DrawButton(0, 0, 0, 0, "Main", 2);
    // Sized 4 x 8 + 4 wide, 8 + 5 high; the red i in the third cell.
    EXPECT_EQ(At(36, 13), 217);
    EXPECT_EQ(At(37, 13), 0);
    std::vector<int> red = Extent(RED);
    ASSERT_GE(red[0], 0);
    EXPECT_GE(red[0], 3 + 16);
    EXPECT_LE(red[2], 3 + 23);
    EXPECT_GE(red[1], 3);
    EXPECT_LE(red[3], 10);
    int bits = 0;
    for (int row = 0; row < 8; ++row)
        for (int c = 0; c < 8; ++c)
            bits += (I_Font8x8()['i' * 8 + row] >> (7 - c)) & 1;
    EXPECT_EQ(CountIndex(RED), bits);
}

}  // namespace
