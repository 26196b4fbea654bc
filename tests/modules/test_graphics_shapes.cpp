// test_graphics_shapes.cpp — clip rectangle, colour model, smoothed lines, ellipses, rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "graphics.h"
#include "support/support.h"

namespace {

// Shape tests that draw on a blank page and then read it back, through single pixels, the count of
// set pixels, the run in a row or a copy of the whole page. The fixture selects the four-colour
// palette and colour 3 at full intensity, so a plainly drawn pixel reads 255. A test that draws
// several figures clears the page between them, since the counts cover everything drawn so far.
struct Shapes : PageTest {
    void SetUp() override
    {
        // A fatal failure in the base set-up ends this one too, before anything is drawn.
        ASSERT_NO_FATAL_FAILURE(PageTest::SetUp());
        InitFourColorPalette();
        SetColor(3, 100);
    }
};

TEST_F(Shapes, ClipRectIsClampedAndOrdered)
{
    // Corners are both sorted and limited to the screen: x 400 and 100 become 100..319, y -5 and
    // 250 become 0..199.
    SetClipRect(400, -5, 100, 250);
    EXPECT_EQ(VMinX, 100);
    EXPECT_EQ(VMinY, 0);
    EXPECT_EQ(VMaxX, 319);
    EXPECT_EQ(VMaxY, 199);
    SetClipRect(50, 60, 40, 30);
    EXPECT_EQ(VMinX, 40);
    EXPECT_EQ(VMinY, 30);
    EXPECT_EQ(VMaxX, 50);
    EXPECT_EQ(VMaxY, 60);
    ResetClipRect();
    EXPECT_EQ(VMinX, 0);
    EXPECT_EQ(VMinY, 0);
    EXPECT_EQ(VMaxX, 319);
    EXPECT_EQ(VMaxY, 199);
}

TEST_F(Shapes, ColourModelSelectsShadesOfASpan)
{
    // The index is color * 64 + 63 * intensity / 100, rounded down, with the intensity held to
    // 0..100. For {3, 70} that is 192 + 44 = 236. Colour 5 is past the last of the four spans and
    // gives the same index as colour 1.
    struct Case {
        int color, intensity, index;
    } cases[] = {
        {3, 100, 255}, {0, 0, 0},    {3, 70, 236}, {2, 100, 191}, {3, 150, 255}, {1, -20, 64},
        {0, 50, 31},   {0, 100, 63}, {3, 40, 217}, {3, 55, 226},  {3, 85, 245},  {5, 0, 64},
    };
    for (const Case &c : cases) {
        SetColor(c.color, c.intensity);
        EXPECT_EQ(VColor, c.index) << c.color << "," << c.intensity;
        EXPECT_EQ(VPixelColor, c.index);
    }

    SetColor(3, 100);
    SetBackgroundColor(1, 200);
    EXPECT_EQ(VBackColor, 127);
    // Setting the background must leave the drawing colour alone.
    EXPECT_EQ(VPixelColor, 255);
    // The fill colour is not clamped: 63 * 200 / 100 = 126 shades up.
    SetFillColor(0, 200);
    EXPECT_EQ(VFillColor, 126);

    InitPalette();
    EXPECT_EQ(VColorSpan, 32);
    SetColor(7, 100);
    EXPECT_EQ(VColor, 255);
    SetColor(3, 50);
    // With spans of 32 the top shade is 31, so half intensity is 31 * 50 / 100 = 15 above the
    // start of span 3.
    EXPECT_EQ(VColor, 96 + 15);
    InitFourColorPalette();
}

TEST_F(Shapes, StraightAndDiagonalLinesUseThePlainColour)
{
    Line(5, 5, 5, 5);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(At(5, 5), 255);

    ClearScreen();
    Line(10, 3, 2, 3);
    std::vector<uint8_t> line = Snapshot();
    ClearScreen();
    // HLine draws both end columns, so the match shows that a line drawn right to left includes
    // both of its ends.
    HLine(2, 10, 3);
    EXPECT_EQ(line, Snapshot());

    ClearScreen();
    Line(7, 30, 7, 20);
    EXPECT_EQ(Count(), 11);
    EXPECT_EQ(At(7, 20), 255);
    EXPECT_EQ(At(7, 30), 255);

    ClearScreen();
    Line(0, 0, 9, 9);
    EXPECT_EQ(Count(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(At(i, i), 255) << i;

    ClearScreen();
    Line(20, 10, 15, 15);
    EXPECT_EQ(Count(), 6);
    EXPECT_EQ(At(17, 13), 255);
}

TEST_F(Shapes, SmoothedLineSpreadsEachColumnOverTwoShades)
{
    // The line falls half a row per column. Even columns hit a row exactly and get the full 255;
    // odd ones lie midway and split the 63 steps above 192 into 31 and 32, giving 223 and 224.
    Line(0, 0, 10, 5);
    for (int x = 0; x <= 10; ++x) {
        if (x % 2 == 0) {
            EXPECT_EQ(At(x, x / 2), 255) << x;
        } else {
            EXPECT_EQ(At(x, x / 2), 223) << x;
            EXPECT_EQ(At(x, x / 2 + 1), 224) << x;
        }
    }
    EXPECT_EQ(Count(), 6 + 5 * 2);
    // Smoothing draws in other shades, so the drawing colour has to be put back afterwards.
    EXPECT_EQ(VPixelColor, VColor);

    // The mostly vertical case is the same with the axes exchanged, and the
    // end points may come in either order.
    ClearScreen();
    Line(5, 10, 0, 0);
    for (int y = 0; y <= 10; ++y) {
        if (y % 2 == 0) {
            EXPECT_EQ(At(y / 2, y), 255) << y;
        } else {
            EXPECT_EQ(At(y / 2, y), 223) << y;
            EXPECT_EQ(At(y / 2 + 1, y), 224) << y;
        }
    }

    // Any colour: the two shades' heights above the span's start add up to the colour's.
    ClearScreen();
    SetColor(1, 80);  // index 114, span 64..127
    Line(0, 50, 30, 61);
    for (int x = 0; x <= 30; ++x) {
        int sum = 0, n = 0;
        // One spare row above and below the line's 50..61 catches a shade that spills past its
        // ends.
        for (int y = 49; y <= 62; ++y)
            if (At(x, y)) {
                EXPECT_GE(At(x, y), 64);
                EXPECT_LE(At(x, y), 114);
                sum += At(x, y) - 64;
                ++n;
            }
        EXPECT_GE(n, 1);
        EXPECT_EQ(sum, 114 - 64) << x;
    }
}

TEST_F(Shapes, LineClipsAtTheLeftAndTopEdges)
{
    Line(-10, 5, -1, 50);
    Line(3, -10, 40, -1);
    Line(-5, 3, -5, 10);
    EXPECT_EQ(Count(), 0);
    // The start slides along the line to (0, 2): drawn there in the full colour.
    Line(-3, 0, 10, 10);
    EXPECT_EQ(At(0, 2), 255);
    EXPECT_EQ(At(0, 3), 0);
    EXPECT_EQ(At(10, 10), 255);
    ClearScreen();
    Line(10, -10, 30, 10);  // a diagonal moved onto the top edge at (20, 0)
    EXPECT_EQ(At(20, 0), 255);
    EXPECT_EQ(At(30, 10), 255);
    // Columns 20 to 30, one pixel each; the part above the screen adds nothing.
    EXPECT_EQ(Count(), 11);
}

TEST_F(Shapes, DrawPolyLeavesTheFigureOpen)
{
    const int x[] = {10, 20, 20};
    const int y[] = {10, 10, 20};
    // A single vertex has no edge to draw.
    DrawPoly(1, x, y);
    EXPECT_EQ(Count(), 0);
    DrawPoly(3, x, y);
    // The two edges have 11 pixels each and share the corner (20, 10). The points tested below lie
    // on the edge that would close the figure.
    EXPECT_EQ(Count(), 11 + 10);
    EXPECT_EQ(At(15, 15), 0);
    EXPECT_EQ(At(12, 12), 0);
}

TEST_F(Shapes, CircleOutlineFollowsTheEllipse)
{
    // A box without width collapses to a vertical line from row 10 to row 30.
    Circle(10, 10, 10, 30);
    EXPECT_EQ(Count(), 21);
    EXPECT_EQ(At(10, 10), 255);
    EXPECT_EQ(At(10, 30), 255);

    // A large ellipse: every pixel near the curve, and closed all round.
    ClearScreen();
    Circle(200, 100, 0, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (At(x, y)) {
                // Scaling by the half axes 100 and 50 turns the ellipse into a unit circle, so a
                // distance of 1 is exactly on the curve and 0.04 allows about 4 pixels across or 2
                // down.
                float u = (float(x) - 100) / 100, v = (float(y) - 50) / 50;
                float d = std::sqrt(u * u + v * v);
                ASSERT_NEAR(d, 1.0f, 0.04f) << x << "," << y;
            }
    // Each column between the two ends must meet the upper and the lower arc; a gap in either
    // would leave fewer than two pixels.
    for (int x = 1; x < 200; ++x) {
        int n = 0;
        for (int y = 0; y <= 100; ++y)
            n += At(x, y) != 0;
        EXPECT_GE(n, 2) << x;
    }
    EXPECT_EQ(At(200, 50), 255);

    // A small one is a polygon: mean radius 2 steps by pi/3, so a hexagon
    // whose lowest vertices are at row 3, not 4.
    ClearScreen();
    Circle(0, 0, 4, 4);
    EXPECT_GT(Count(), 0);
    for (int x = 0; x <= 4; ++x)
        EXPECT_EQ(At(x, 4), 0) << x;
    EXPECT_EQ(At(4, 2), 255);
}

TEST_F(Shapes, FillCircleFillsInsideTheBox)
{
    FillCircle(0, 0, 10, 10);
    // First and last set column per row, -1 for an empty row. The box's top and bottom rows stay
    // empty, and column 10 is never reached because the right end of a span is left out.
    const std::pair<int, int> rows[11] = {{-1, -1}, {2, 7}, {1, 8}, {0, 9}, {0, 9}, {0, 9},
                                          {0, 9},   {0, 9}, {1, 8}, {2, 7}, {-1, -1}};
    for (int y = 0; y <= 10; ++y)
        EXPECT_EQ(RowRun(y), rows[y]) << y;
    std::vector<uint8_t> filled = Snapshot();
    ClearScreen();
    // Opposite corners in the other order must give the same figure.
    FillCircle(10, 10, 0, 0);
    EXPECT_EQ(filled, Snapshot());

    ClearScreen();
    FillCircle(20, 20, 20, 20);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(At(20, 20), 255);

    // Wider than tall: filled by columns, the two outer columns left out.
    ClearScreen();
    FillCircle(0, 0, 20, 6);
    for (int y = 0; y <= 6; ++y) {
        EXPECT_EQ(At(0, y), 0);
        EXPECT_EQ(At(20, y), 0);
    }
    // The bottom end of a column is left out, as the right end of a row is, so row 6 stays blank.
    for (int y = 0; y <= 6; ++y)
        EXPECT_EQ(At(10, y), y <= 5 ? 255 : 0) << y;
}

TEST_F(Shapes, RectangleOutlineInAnyCornerOrder)
{
    Rectangle(10, 10, 5, 5);
    std::vector<uint8_t> a = Snapshot();
    // Six pixels on each of four sides, less the four corners counted twice: 24 - 4.
    EXPECT_EQ(Count(), 20);
    EXPECT_EQ(At(7, 7), 0);
    ClearScreen();
    Rectangle(5, 5, 10, 10);
    EXPECT_EQ(a, Snapshot());
}

}  // namespace
