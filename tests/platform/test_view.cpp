// test_view.cpp — the window's picture without a window: where the frame
// goes for each way of scaling, the sharp scaler's rows and columns, and
// drawing only what changed giving the same picture as drawing it all.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/shared/frame.h"
#include "platform/shared/view.h"

namespace {

TEST(ViewFrame, WhereThePictureGoes)
{
    struct Case {
        Scale scale;
        int w, h;
        ViewRect frame;
    };
    const Case cases[] = {
        {Scale::Sharp, 960, 720, {0, 0, 960, 720}},
        {Scale::Sharp, 1920, 1080, {240, 0, 1440, 1080}},  // full screen fills the height
        {Scale::Sharp, 1000, 800, {0, 25, 1000, 750}},
        {Scale::Sharp, 2560, 1600, {213, 0, 2133, 1600}},
        {Scale::Sharp, 200, 300, {0, 75, 200, 150}},  // smaller than the game: the same rule
        {Scale::Sharp, 1, 1, {0, 0, 1, 1}},
        {Scale::Nearest, 1920, 1080, {240, 0, 1440, 1080}},
        {Scale::Square, 960, 720, {0, 60, 960, 600}},
        {Scale::Square, 1920, 1080, {160, 40, 1600, 1000}},  // the largest whole scale
        {Scale::Square, 639, 401, {159, 100, 320, 200}},
        {Scale::Square, 200, 300, {0, 87, 200, 125}},  // below one: fitted
        {Scale::Square, 0, 300, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        ViewRect r = View_Frame(c.scale, c.w, c.h);
        std::string what = std::string(View_ScaleName(c.scale)) + " in " + std::to_string(c.w) + "x" + std::to_string(c.h);
        EXPECT_EQ(r.x, c.frame.x) << what;
        EXPECT_EQ(r.y, c.frame.y) << what;
        EXPECT_EQ(r.w, c.frame.w) << what;
        EXPECT_EQ(r.h, c.frame.h) << what;
    }
}

// On a high-DPI desktop the mouse speaks in coordinates of several
// pixels. Letting go of the mouse puts the cursor on the game's pointer;
// following the cursor from there must find the same screen pixel, in
// every mode, and the window's edges must map to the screen's.
TEST(ViewPointer, TheCursorAndThePointerMeetAtAnyPixelRatio)
{
    struct Case {
        int points, pixels;  // the window's width (or height) in coordinates and in pixels
        int from;            // screen pixels on that axis
        Scale scale;
    };
    const Case cases[] = {
        {960, 960, 320, Scale::Sharp},    {960, 1920, 320, Scale::Sharp}, {720, 1440, 200, Scale::Sharp},
        {640, 960, 320, Scale::Nearest},  {720, 1080, 200, Scale::Sharp}, {600, 1200, 200, Scale::Square},
        {1000, 2000, 200, Scale::Sharp},  {960, 2880, 320, Scale::Square},
    };
    for (const Case &c : cases) {
        // The frame on this axis: as the whole output's width or height.
        ViewRect f = c.from == SCREENWIDTH ? View_Frame(c.scale, c.pixels, c.pixels * 2)
                                           : View_Frame(c.scale, c.pixels * 4, c.pixels);
        int at = c.from == SCREENWIDTH ? f.x : f.y, length = c.from == SCREENWIDTH ? f.w : f.h;
        std::string what = std::to_string(c.points) + " coordinates at " + std::to_string(c.pixels) + " pixels, "
                           + View_ScaleName(c.scale);
        for (int s = 0; s < c.from; ++s) {
            int point = View_ToPoints(View_OutputPixel(s, at, length, c.from), c.pixels, c.points);
            ASSERT_EQ(View_ScreenPixel(View_ToPixels(point, c.points, c.pixels), at, length, c.from), s)
                << what << ", screen pixel " << s;
        }
        EXPECT_EQ(View_ScreenPixel(View_ToPixels(0, c.points, c.pixels), at, length, c.from), 0) << what;
        EXPECT_EQ(View_ScreenPixel(View_ToPixels(c.points - 1, c.points, c.pixels), at, length, c.from), c.from - 1)
            << what;
        EXPECT_EQ(View_ScreenPixel(View_ToPixels(-5, c.points, c.pixels), at, length, c.from), 0) << what;
    }
    EXPECT_EQ(View_ToPixels(10, 100, 200), 21);  // coordinate 10 is pixels 20 and 21
    EXPECT_EQ(View_ToPixels(10, 100, 150), 15);  // pixels 15 to 16.5
    EXPECT_EQ(View_ToPixels(-1, 100, 200), -1);  // left of the window, as SDL reports a held drag
    EXPECT_EQ(View_ToPoints(21, 200, 100), 10);
    EXPECT_EQ(View_ToPoints(-1, 200, 100), -1);
    EXPECT_EQ(View_ToPixels(37, 500, 500), 37);
}

// How much of each source pixel's colour the axis gives out, in output
// pixels, and how many output pixels mix two.
void Coverage(const ViewAxis &axis, std::vector<double> *cover, int *mixed)
{
    cover->assign(std::size_t(axis.from), 0.0);
    *mixed = 0;
    for (int i = 0; i < axis.to; ++i) {
        int s = axis.first[std::size_t(i)];
        double share = axis.share[std::size_t(i)] / 256.0;
        (*cover)[std::size_t(s)] += share;
        if (share < 1) {
            (*cover)[std::size_t(s + 1)] += 1 - share;
            ++*mixed;
        }
    }
}

// Sharp: every row (and column) as long as every other, and blended only
// where two meet. Nearest: each a whole number of pixels, so 3.6 rows a
// row come out as 3s and 4s.
TEST(ViewAxis, SharpGivesEveryPixelTheSameLength)
{
    struct Case {
        int from, to;
    };
    const Case cases[] = {{200, 720}, {200, 1080}, {320, 1440}, {320, 1000}, {200, 333}, {320, 2133}, {200, 1440}};
    for (const Case &c : cases) {
        ViewAxis sharp, nearest;
        View_MakeAxis(&sharp, c.from, c.to, true);
        View_MakeAxis(&nearest, c.from, c.to, false);
        std::vector<double> cover;
        int mixed;
        Coverage(sharp, &cover, &mixed);
        double length = double(c.to) / c.from;
        std::string what = std::to_string(c.from) + " to " + std::to_string(c.to);
        for (int s = 0; s < c.from; ++s)
            EXPECT_NEAR(cover[std::size_t(s)], length, 1.0 / 256) << what << ", pixel " << s;
        EXPECT_LE(mixed, c.from - 1) << what << ": at most one blended pixel where two meet";
        EXPECT_GT(mixed, 0) << what;
        for (int i = 1; i < c.to; ++i)
            ASSERT_LE(sharp.first[std::size_t(i - 1)], sharp.first[std::size_t(i)]) << what;

        Coverage(nearest, &cover, &mixed);
        EXPECT_EQ(mixed, 0) << what;
        double shortest = c.to, longest = 0;
        for (double v : cover) {
            EXPECT_EQ(v, std::floor(v)) << what;
            shortest = std::min(shortest, v);
            longest = std::max(longest, v);
        }
        EXPECT_EQ(longest - shortest, 1.0) << what << ": nearest is uneven where the scale is not whole";
    }
    // A whole scale is plain pixels either way, and shrinking is nearest.
    for (auto [from, to] : {std::pair{320, 960}, std::pair{200, 600}, std::pair{320, 200}}) {
        ViewAxis sharp, nearest;
        View_MakeAxis(&sharp, from, to, true);
        View_MakeAxis(&nearest, from, to, false);
        EXPECT_EQ(sharp.first, nearest.first) << from << " to " << to;
        EXPECT_EQ(sharp.share, nearest.share) << from << " to " << to;
        EXPECT_EQ(sharp.whole, to >= from ? to / from : 0) << from << " to " << to;
    }
}

TEST(ViewMix, EndsAreExactAndTheMiddleIsRounded)
{
    const uint32_t a = 0xFF10F000u, b = 0x00FF0F01u;
    EXPECT_EQ(View_Mix(a, b, 256), a);
    EXPECT_EQ(View_Mix(a, b, 0), b);
    EXPECT_EQ(View_Mix(a, b, 128), 0x80888001u);  // (255+0)/2, (16+255)/2, (240+15)/2, (0+1)/2, rounded up
    for (unsigned share = 0; share <= 256; share += 16) {  // each component alone, no carry between them
        uint32_t m = View_Mix(0xFFFFFFFFu, 0, share);
        unsigned c = (255 * share + 128) >> 8;
        EXPECT_EQ(m, c * 0x01010101u) << share;
    }
}

// Drawing only the bands that changed must leave the same pixels as
// drawing everything again, blended edges included, in every mode and at
// sizes that grow, stay and shrink.
TEST(ViewDraw, ChangedBandsGiveTheSamePictureAsAWholeDraw)
{
    std::mt19937 rng(7);
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i)
        lut[i] = uint32_t(rng()) | 0xFF000000u;
    std::vector<uint8_t> screen(SCREENBYTES);
    for (auto &p : screen)
        p = uint8_t(rng());
    const Band all{0, 0, SCREENWIDTH - 1, SCREENHEIGHT - 1};
    struct Size {
        int w, h;
    };
    for (Scale scale : {Scale::Sharp, Scale::Nearest, Scale::Square}) {
        for (Size size : {Size{960, 720}, Size{1920, 1080}, Size{1000, 800}, Size{640, 400}, Size{250, 190}}) {
            ViewRect f = View_Frame(scale, size.w, size.h);
            ViewScaler scaler;
            View_Set(&scaler, scale, f.w, f.h);
            int pitch = f.w * 4 + 12;  // rows wider than the frame, as a window's are
            std::vector<uint8_t> partial(std::size_t(pitch) * f.h, 0), whole(partial.size(), 0);
            ViewRect d = View_Draw(&scaler, screen.data(), lut, partial.data(), pitch, all);
            std::string what = std::string(View_ScaleName(scale)) + " " + std::to_string(f.w) + "x" + std::to_string(f.h);
            ASSERT_EQ(d.x, 0) << what;
            ASSERT_EQ(d.y, 0) << what;
            ASSERT_EQ(d.w, f.w) << what;
            ASSERT_EQ(d.h, f.h) << what;
            for (int round = 0; round < 40; ++round) {
                Band b;
                b.x0 = int(rng() % SCREENWIDTH);
                b.y0 = int(rng() % SCREENHEIGHT);
                b.x1 = std::min(SCREENWIDTH - 1, b.x0 + int(rng() % 4));
                b.y1 = std::min(SCREENHEIGHT - 1, b.y0 + int(rng() % 4));
                for (int y = b.y0; y <= b.y1; ++y)
                    for (int x = b.x0; x <= b.x1; ++x)
                        screen[std::size_t(y * SCREENWIDTH + x)] = uint8_t(rng());
                View_Draw(&scaler, screen.data(), lut, partial.data(), pitch, b);
            }
            View_Draw(&scaler, screen.data(), lut, whole.data(), pitch, all);
            for (int y = 0; y < f.h; ++y)
                for (int x = 0; x < f.w; ++x) {
                    const uint8_t *p = partial.data() + std::size_t(y) * pitch + std::size_t(x) * 4;
                    const uint8_t *q = whole.data() + std::size_t(y) * pitch + std::size_t(x) * 4;
                    ASSERT_EQ(*reinterpret_cast<const uint32_t *>(p), *reinterpret_cast<const uint32_t *>(q))
                        << what << " at " << x << "," << y;
                }
            for (int y = 0; y < f.h; ++y)  // nothing past the frame's width
                for (int i = f.w * 4; i < pitch; ++i)
                    ASSERT_EQ(partial[std::size_t(y) * pitch + std::size_t(i)], 0) << what;
        }
    }
}

}  // namespace
