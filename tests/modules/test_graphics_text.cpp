// test_graphics_text.cpp — small font and scaled 8x8 font: glyphs, advances, scaling, clipping, pauses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "charset.h"
#include "graphics.h"
#include "support/support.h"
#include "platform/platform.h"

namespace {

// Text tests draw with the small font at size 5 and with the 8x8 font at size 8 and above, then
// compare the page with the expected glyphs. Small glyphs are spelled out as pictures, while the
// larger ones are checked bit by bit against I_Font8x8(). The fixture starts in the small font
// with colour index 255, and tests of the other font set their own size first.
struct Text : PageTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PageTest::SetUp());
        InitFourColorPalette();
        SetColor(3, 100);
        SetTextSize(5);
    }
    // The w x h block at (x, y) as rows of '#' (set) and '.'.
    static std::vector<std::string> Picture(int x, int y, int w, int h)
    {
        std::vector<std::string> rows;
        for (int row = 0; row < h; ++row) {
            std::string s;
            for (int c = 0; c < w; ++c)
                s += At(x + c, y + row) ? '#' : '.';
            rows.push_back(s);
        }
        return rows;
    }
    // A glyph is eight bytes, one per row, with the leftmost pixel in the top bit. The bool result
    // turns any set bit into 1, which lets callers add the results up to count pixels.
    static bool GlyphBit(char letter, int row, int column)
    {
        return I_Font8x8()[letter * 8 + row] & (0x80 >> column);
    }
};

TEST_F(Text, SetTextSizeMapsSmallSizesToFive)
{
    struct Case {
        // Sizes below 8 select the small font. 300 comes out as 300 - 256 = 44, so just the low
        // eight bits are kept.
        int size, result;
    } cases[] = {{7, 5}, {0, 5}, {-3, 5}, {5, 5}, {8, 8}, {12, 12}, {16, 16}, {300, 44}};
    for (const Case &c : cases) {
        SetTextSize(c.size);
        EXPECT_EQ(VTextSize, c.result) << c.size;
    }
}

TEST_F(Text, SmallFontGlyphsReadLeftToRight)
{
    PutChar(10, 10, 'A');
    // The block is one column wider and one row taller than the glyph, to show that nothing is
    // drawn beside or below it.
    EXPECT_EQ(Picture(10, 10, 5, 6), (std::vector<std::string>{".##..", "#..#.", "####.", "#..#.", "#..#.", "....."}));
    PutChar(20, 10, '1');
    EXPECT_EQ(Picture(20, 10, 4, 5), (std::vector<std::string>{".#..", "##..", ".#..", ".#..", "###."}));
    PutChar(30, 10, 'M');
    EXPECT_EQ(Picture(30, 10, 5, 5), (std::vector<std::string>{"#...#", "#####", "#.#.#", "#...#", "#...#"}));
}

TEST_F(Text, SmallFontAdvancesByWidthPlusOne)
{
    PutText(10, 20, "HIT");
    // H at 10..13, gap at 14, I (width 3) at 15..17, gap 18, T at 19..21.
    EXPECT_EQ(Picture(10, 20, 13, 1), (std::vector<std::string>{"#..#.###.###."}));
    EXPECT_EQ(Picture(10, 22, 13, 1), (std::vector<std::string>{"####..#...#.."}));

    // Lower case is the capitals' glyphs; a space advances 5.
    ClearScreen();
    PutText(0, 0, "aA b");
    std::vector<uint8_t> lower = Snapshot();
    ClearScreen();
    PutText(0, 0, "AA B");
    EXPECT_EQ(lower, Snapshot());
    EXPECT_EQ(Picture(10, 0, 5, 1), (std::vector<std::string>{"....."}));
    EXPECT_EQ(Picture(15, 0, 4, 1), (std::vector<std::string>{"###."}));  // B starts at 5 + 5 + 5
    // The width table starts at the space, code 32, hence the offset.
    for (int c = 0; c < 26; ++c)
        EXPECT_EQ(mycharsetwidths['a' - 32 + c], mycharsetwidths['A' - 32 + c]);
}

TEST_F(Text, UnprintableCodesDrawNothing)
{
    for (int size : {5, 8, 16})
        for (int code : {31, 127, 200, 0, 10}) {
            SetTextSize(size);
            PutChar(50, 50, char(code));
        }
    EXPECT_EQ(Count(), 0);
}

TEST_F(Text, EightByEightFontScalesByNearestNeighbour)
{
    SetTextSize(8);
    PutChar(0, 0, 'A');
    int bits = 0;
    for (int row = 0; row < 8; ++row)
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(At(c, row) != 0, GlyphBit('A', row, c)) << row << "," << c;
            bits += GlyphBit('A', row, c);
        }
    ASSERT_GT(bits, 0);
    // Equal counts rule out stray pixels outside the 8 x 8 cell, which the loop above doesn't
    // visit.
    EXPECT_EQ(Count(), bits);

    // Size 16: 2 x 2 blocks, and the next character 16 pixels on.
    ClearScreen();
    SetTextSize(16);
    PutText(0, 0, "AA");
    for (int row = 0; row < 16; ++row)
        for (int c = 0; c < 32; ++c)
            EXPECT_EQ(At(c, row) != 0, GlyphBit('A', row / 2, (c % 16) / 2)) << row << "," << c;
    // Two letters, with four pixels for each set bit.
    EXPECT_EQ(Count(), 2 * 4 * bits);

    // Size 12: glyph rows (and columns) 0, 2, 4 and 6 are doubled.
    ClearScreen();
    SetTextSize(12);
    // Source row for each drawn row, row * 8 / 12 rounded down: row 4 gives 32 / 12 = 2 and row 11
    // gives 88 / 12 = 7. Columns use the same table.
    const int from[12] = {0, 0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7};
    for (char letter : {'A', '@', 'g', '#'}) {
        ClearScreen();
        PutChar(100, 100, letter);
        for (int row = 0; row < 12; ++row)
            for (int c = 0; c < 12; ++c)
                EXPECT_EQ(At(100 + c, 100 + row) != 0, GlyphBit(letter, from[row], from[c]))
                    << letter << " " << row << "," << c;
    }
}

TEST_F(Text, TextIsClippedAndTransparent)
{
    SetTextSize(8);
    PutText(316, 0, "AB");  // runs off the right edge: cut, not wrapped
    for (int row = 0; row < 8; ++row)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(At(316 + c, row) != 0, GlyphBit('A', row, c));
    // Text that wrapped would turn up at the left, on the same rows or the ones below.
    for (int row = 0; row < 16; ++row)
        for (int c = 0; c < 316; ++c)
            ASSERT_EQ(At(c, row), 0) << c << "," << row;

    ClearScreen();
    SetClipRect(0, 0, 319, 2);
    SetTextSize(5);
    PutText(0, 0, "H");
    // Rows 0 to 2 of the H: two stems, two stems, then the bar of four.
    EXPECT_EQ(Count(), 2 + 2 + 4);

    // Unset glyph pixels leave what is underneath.
    ResetClipRect();
    // Bar draws in VPixelColor, so this sets the background; SetColor then replaces it with 63 for
    // the letter.
    VPixelColor = 77;
    Bar(0, 0, 20, 10);
    SetColor(0, 100);
    PutText(2, 2, "O");
    EXPECT_EQ(At(2, 2), 77);  // O's corner is blank
    EXPECT_EQ(At(3, 2), 63);
    EXPECT_EQ(At(3, 4), 77);  // inside the O
}

TEST_F(Text, SlowPutTextDrawsTheSameWithAPauseAfterEachLetter)
{
    for (int size : {5, 8}) {
        SetTextSize(size);
        ClearScreen();
        PutText(3, 40, "Slow, then done!");
        std::vector<uint8_t> fast = Snapshot();
        ClearScreen();
        long start = I_Clock();
        SlowPutText(3, 40, "Slow, then done!", 30);
        long took = I_Clock() - start;
        EXPECT_EQ(fast, Snapshot());
        // The caption has 16 characters, and spaces and punctuation pause like letters, the last
        // one included: 480 ms in all.
        EXPECT_GE(took, 16 * 30 - 55);  // the clock reads in ticks of about 55 ms
        EXPECT_LE(took, 16 * 30 + 55);
    }
}

}  // namespace
