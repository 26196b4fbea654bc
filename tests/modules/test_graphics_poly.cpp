// test_graphics_poly.cpp — polygon fill: spans, even-odd rule, off-screen vertices, the edge tree and active list.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "graphics.h"
#include "support/support.h"

namespace {

struct Poly : PageTest {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(PageTest::SetUp());
        VPixelColor = 9;
    }
    void TearDown() override
    {
        EXPECT_EQ(AllEdges, nullptr);
        EXPECT_EQ(ActiveEdges, nullptr);
    }
};

TEST_F(Poly, TriangleFillsHalfOpenSpans)
{
    const int x[] = {0, 10, 0, 0};
    const int y[] = {0, 0, 10, 0};
    FillPoly(3, x, y);
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(RowRun(row), std::make_pair(0, 9 - row)) << row;
    EXPECT_EQ(RowRun(10), std::make_pair(-1, -1));
    EXPECT_EQ(Count(), 55);

    // The outline closed by hand, with the first vertex repeated, is the same polygon.
    std::vector<uint8_t> three = Snapshot();
    ClearScreen();
    FillPoly(4, x, y);
    EXPECT_EQ(Snapshot(), three);
}

TEST_F(Poly, RectangleKeepsItsHorizontalEdges)
{
    const int x[] = {10, 20, 20, 10};
    const int y[] = {10, 10, 20, 20};
    FillPoly(4, x, y);
    for (int row = 10; row <= 20; ++row)
        EXPECT_EQ(RowRun(row), std::make_pair(10, 19)) << row;
    EXPECT_EQ(Count(), 11 * 10);
}

TEST_F(Poly, DegenerateOutlines)
{
    const int x[] = {7, 7, 7, 7, 7};
    const int y[] = {3, 3, 3, 3, 3};
    FillPoly(5, x, y);
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(At(7, 3), 9);

    // Only horizontal edges: drawn, nothing stored.
    ClearScreen();
    const int hx[] = {30, 40, 35};
    const int hy[] = {8, 8, 8};
    FillPoly(3, hx, hy);
    EXPECT_EQ(RowRun(8), std::make_pair(30, 39));
    EXPECT_EQ(Count(), 10);

    ClearScreen();
    FillPoly(0, x, y);
    EXPECT_EQ(Count(), 0);
}

TEST_F(Poly, StarFollowsTheEvenOddRule)
{
    // Five tips in drawing order: every second tip of a regular pentagon.
    const double pi = 3.14159265358979;
    int x[5], y[5];
    for (int k = 0; k < 5; ++k) {
        double a = -pi / 2 + k * 4 * pi / 5;
        x[k] = int(std::lround(160 + 90 * std::cos(a)));
        y[k] = int(std::lround(100 + 90 * std::sin(a)));
    }
    FillPoly(5, x, y);
    auto along = [&](double a, double radius) {
        return At(int(std::lround(160 + radius * std::cos(a))), int(std::lround(100 + radius * std::sin(a))));
    };
    EXPECT_EQ(At(160, 100), 0);
    for (int k = 0; k < 5; ++k) {
        double a = -pi / 2 + k * 2 * pi / 5;
        EXPECT_EQ(along(a, 65), 9) << "tip " << k;
        EXPECT_EQ(along(a, 20), 0) << "centre towards tip " << k;
        EXPECT_EQ(along(a + pi / 5, 45), 0) << "between tips " << k;
    }
}

TEST_F(Poly, VerticesOffTheScreen)
{
    // The top vertex far above: row 0 holds the spans the polygon has there.
    const int x[] = {50, 100, 0};
    const int y[] = {-50, 50, 50};
    FillPoly(3, x, y);
    EXPECT_EQ(RowRun(0), std::make_pair(25, 74));
    EXPECT_EQ(RowRun(1), std::make_pair(25, 75));
    EXPECT_EQ(RowRun(49), std::make_pair(1, 99));
    EXPECT_EQ(RowRun(50), std::make_pair(0, 99));
    EXPECT_EQ(RowRun(51), std::make_pair(-1, -1));

    // A vertex exactly on row 0 reached from above crosses row 0 once.
    ClearScreen();
    const int vx[] = {0, 5, 0, 20, 20};
    const int vy[] = {-10, 0, 10, 10, -10};
    FillPoly(5, vx, vy);
    EXPECT_EQ(RowRun(0), std::make_pair(5, 19));
    EXPECT_EQ(RowRun(2), std::make_pair(4, 19));

    // Reaching below the screen and beyond both sides.
    ClearScreen();
    const int bx[] = {-100, 500, 500, -100};
    const int by[] = {190, 190, 400, 400};
    FillPoly(4, bx, by);
    for (int row = 190; row < 200; ++row)
        EXPECT_EQ(RowRun(row), std::make_pair(0, 319)) << row;
    EXPECT_EQ(Count(), 10 * 320);

    // Wholly above or below: nothing.
    ClearScreen();
    const int ax[] = {10, 20, 15};
    const int ay[] = {-30, -30, -5};
    FillPoly(3, ax, ay);
    const int cy[] = {230, 230, 205};
    FillPoly(3, ax, cy);
    EXPECT_EQ(Count(), 0);
}

TEST_F(Poly, EdgeTreeYieldsEdgesByTheirTopRow)
{
    const int tops[] = {40, 7, 99, 7, 3, 150, 60, 0, 12, 12, 88, 5, 199, 31};
    for (int i = 0; i < int(std::size(tops)); ++i)
        PolyAddLine(i, tops[i], i + 3, tops[i] + 10);
    EXPECT_EQ(Count(), 0);
    std::vector<int> order;
    while (AllEdges) {
        order.push_back(AllEdges->y1);
        EXPECT_EQ(AllEdges->y2, AllEdges->y1 + 10);
        PolyTreeFilterUp();
    }
    std::vector<int> sorted(std::begin(tops), std::end(tops));
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(order, sorted);

    // Horizontal edges are drawn at once, the right end left out.
    PolyAddLine(5, 3, 1, 3);
    PolyAddLine(8, 6, 8, 6);
    EXPECT_EQ(AllEdges, nullptr);
    EXPECT_EQ(RowRun(3), std::make_pair(1, 4));
    EXPECT_EQ(At(8, 6), 9);
}

TEST_F(Poly, ActiveListIsSortedAndLinkedBothWays)
{
    // Edges that all start on row 0, inserted right to left, with slopes that cross.
    const int starts[] = {90, 70, 50, 30, 10, 80, 20};
    for (int i = 0; i < int(std::size(starts)); ++i)
        PolyAddLine(starts[i], 0, 100 - starts[i], 40);
    for (scanline = 0; scanline < 40; ++scanline) {
        PolyUpdateActiveEdges();
        int n = 0;
        const PolyActiveEdges *last = nullptr;
        for (const PolyActiveEdges *e = ActiveEdges; e; last = e, e = e->next, ++n) {
            EXPECT_EQ(e->back, last);
            if (last) {
                EXPECT_LE(last->x, e->x) << "scan line " << scanline;
            }
        }
        EXPECT_EQ(n, 7);
    }
    scanline = 200;
    PolyUpdateActiveEdges();
}

TEST_F(Poly, NoMemoryIsHeldAfterAFill)
{
    // A wavy band of 280 vertices, like the knocked-out face's mouth.
    std::vector<int> x, y;
    for (int i = 0; i < 140; ++i) {
        x.push_back(20 + 2 * i);
        y.push_back(100 + int(10 * std::sin(i * 0.3)));
    }
    for (int i = 139; i >= 0; --i) {
        x.push_back(20 + 2 * i);
        y.push_back(108 + int(10 * std::sin(i * 0.3)));
    }
    // The first fill leaves freed nodes in the allocator's thread cache,
    // which counts them as in use: measure a second one.
    FillPoly(int(x.size()), x.data(), y.data());
    size_t before = mallinfo2().uordblks;
    FillPoly(int(x.size()), x.data(), y.data());
    EXPECT_EQ(mallinfo2().uordblks, before);
    EXPECT_GT(Count(), 140 * 2 * 6);
}

}  // namespace
