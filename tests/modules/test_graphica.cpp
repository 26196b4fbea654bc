// test_graphica.cpp — raster operations: clipping of pixels, spans and bars; pages; image transfer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics.h"
#include "support/support.h"
#include "platform/platform.h"

namespace {

// Draws with the raster primitives in colour 7, then reads the page back through At, Count,
// Snapshot and RowSpan to check both what was written and what was left alone. The clip rectangle,
// selected page, drawing colour and VImage are shared state that persists from call to call within
// a test. Clearing the page between cases therefore doesn't reset an earlier SetClipRect, and the
// order of steps matters.
struct Raster : PageTest {
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function; the wrapper makes
        // this one stop too.
        ASSERT_NO_FATAL_FAILURE(PageTest::SetUp());
        VPixelColor = 7;
    }
    // Columns of row y that hold a non-zero index, as [first, last]; {-1, -1} if none.
    static std::pair<int, int> RowSpan(int y)
    {
        int first = -1, last = -1;
        for (int x = 0; x < 320; ++x)
            if (At(x, y)) {
                // Gaps don't show: pixels at 3 and 9 alone give {3, 9}, so tests that need a solid
                // run compare Count as well.
                if (first < 0)
                    first = x;
                last = x;
            }
        return {first, last};
    }
};

TEST_F(Raster, PutPixelClipsNegativesAndDrawsTheLastPixel)
{
    PutPixel(-1, 0);
    PutPixel(0, -1);
    PutPixel(320, 5);
    PutPixel(5, 200);
    EXPECT_EQ(Count(), 0);
    PutPixel(319, 199);
    EXPECT_EQ(At(319, 199), 7);
    EXPECT_EQ(Count(), 1);

    // The bounds are inclusive. Each of the next four pixels lies one step outside a different
    // side, so the count stays at the one pixel drawn earlier.
    SetClipRect(10, 10, 20, 20);
    PutPixel(9, 15);
    PutPixel(21, 15);
    PutPixel(15, 9);
    PutPixel(15, 21);
    EXPECT_EQ(Count(), 1);
    PutPixel(10, 20);
    EXPECT_EQ(At(10, 20), 7);
}

TEST_F(Raster, GetPixelReadsThePageIgnoringTheClip)
{
    // Written directly at y * 320 + x (here 1603), so the check doesn't depend on PutPixel.
    VBufferPage[5 * 320 + 3] = 99;
    VBufferPage[199 * 320 + 319] = 42;
    SetClipRect(100, 100, 110, 110);
    EXPECT_EQ(GetPixel(3, 5), 99);
    EXPECT_EQ(GetPixel(319, 199), 42);
    VBufferPage[0] = 200;
    EXPECT_EQ(GetPixel(0, 0), 200);  // widened without a sign
    EXPECT_EQ(GetPixel(320, 0), 0);
    EXPECT_EQ(GetPixel(0, 200), 0);
    EXPECT_EQ(GetPixel(-1, 5), 0);
    EXPECT_EQ(GetPixel(5, -1), 0);
}

TEST_F(Raster, HLineClipsToTheClipRectangle)
{
    // A span of {-1, -1} means nothing drawn. Reversed ends such as {12, 10} draw nothing, whereas
    // Bar puts its corners in order.
    struct Case {
        int x1, x2, first, last;
    } cases[] = {
        {-20, 5, 0, 5}, {-20, -3, -1, -1}, {300, 400, 300, 319}, {10, 10, 10, 10}, {12, 10, -1, -1},
    };
    for (const Case &c : cases) {
        ClearScreen();
        HLine(c.x1, c.x2, 50);
        EXPECT_EQ(RowSpan(50), std::make_pair(c.first, c.last)) << c.x1 << ".." << c.x2;
        EXPECT_EQ(Count(), c.first < 0 ? 0 : c.last - c.first + 1);
    }
    ClearScreen();
    SetClipRect(30, 40, 60, 45);
    HLine(-20, 5, 42);  // wholly left of the clip
    HLine(0, 100, 39);  // above it
    HLine(0, 100, 46);  // below it
    EXPECT_EQ(Count(), 0);
    HLine(-20, 35, 42);
    EXPECT_EQ(RowSpan(42), std::make_pair(30, 35));
}

TEST_F(Raster, VLineClipsToTheClipRectangle)
{
    SetClipRect(0, 10, 319, 20);
    VLine(5, -100, 300);
    VLine(6, 0, 9);
    VLine(7, 21, 30);
    VLine(-1, 0, 199);
    // Reversed ends draw nothing, even inside the clip.
    VLine(8, 15, 12);
    int n = 0;
    for (int y = 0; y < 200; ++y) {
        EXPECT_EQ(At(5, y), y >= 10 && y <= 20 ? 7 : 0) << y;
        n += At(5, y) != 0;
    }
    // n counts column 5 alone, so equality shows that the other four lines left no pixel.
    EXPECT_EQ(Count(), n);
}

TEST_F(Raster, BarClipsOrdersAndFillsExactly)
{
    // Returns a copy of the page, so a result survives the clear made by the next call.
    auto box = [](int x1, int y1, int x2, int y2) {
        ClearScreen();
        Bar(x1, y1, x2, y2);
        return Snapshot();
    };
    // A negative corner becomes 0.
    std::vector<uint8_t> a = box(10, 10, -5, 20);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(a[y * 320 + x], x <= 10 && y >= 10 && y <= 20 ? 7 : 0) << x << "," << y;
    // Both x negative: nothing.
    box(-9, 0, -1, 50);
    // Turning both negative corners into 0 would wrongly paint column 0.
    EXPECT_EQ(Count(), 0);
    box(0, -9, 50, -1);
    EXPECT_EQ(Count(), 0);
    // Any corner order.
    EXPECT_EQ(box(30, 40, 20, 35), box(20, 35, 30, 40));
    // Columns 20 to 30 by rows 35 to 40, both ends included.
    EXPECT_EQ(Count(), 11 * 6);
    // One column wide, at an odd and at an even column.
    for (int x : {17, 18}) {
        box(x, 3, x, 9);
        EXPECT_EQ(Count(), 7);
        EXPECT_EQ(RowSpan(5), std::make_pair(x, x));
    }
    // Beyond the far sides: clamped to the clip rectangle.
    SetClipRect(100, 50, 200, 60);
    box(-50, -50, 1000, 1000);
    EXPECT_EQ(Count(), 101 * 11);
    EXPECT_EQ(RowSpan(50), std::make_pair(100, 200));
    EXPECT_EQ(RowSpan(61), std::make_pair(-1, -1));
    // Starts one column right of the clip, so it must vanish, not be clamped onto column 200.
    box(201, 0, 300, 199);
    EXPECT_EQ(Count(), 0);
}

TEST_F(Raster, PagesAreSelectedAndCopiedWhole)
{
    SetVideoPage(0);
    EXPECT_EQ(GetVideoPage(), 0);
    EXPECT_EQ(VPage, I_Screen);
    // A page number other than 0 or 1 leaves the selection as it was.
    SetVideoPage(2);
    EXPECT_EQ(GetVideoPage(), 0);
    SetVideoPage(1);
    EXPECT_EQ(GetVideoPage(), 1);
    SetVideoPage(-1);
    EXPECT_EQ(GetVideoPage(), 1);

    // ClearScreen on page 1 leaves the screen alone.
    std::memset(I_Screen, 33, 64000);
    std::memset(VBufferPage, 44, 64000);
    ClearScreen();
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(I_Screen[0], 33);
    EXPECT_EQ(I_Screen[63999], 33);

    VBufferPage[0] = 1;
    VBufferPage[63999] = 2;
    ShowBuffer();
    EXPECT_EQ(0, std::memcmp(I_Screen, VBufferPage, 64000));

    I_Screen[123] = 77;
    // Copies the opposite way to ShowBuffer: the byte changed on the screen must turn up in the
    // buffer.
    SaveScreen();
    EXPECT_EQ(At(123 % 320, 0), 77);
    EXPECT_EQ(0, std::memcmp(I_Screen, VBufferPage, 64000));
    std::memset(I_Screen, 0, 64000);
}

TEST_F(Raster, ImageTransferIsPackedAndOpaque)
{
    std::memset(VBufferPage, 5, 64000);
    // 3 x 2 packed rectangle with a 0 in it: 0 is written like any index.
    uint8_t pixels[6] = {1, 0, 2, 3, 4, 0};
    VImage = pixels;
    // VImage points at bare pixels with no size header. 317 + 3 = 320 and 198 + 2 = 200, so the
    // rectangle just fits.
    DoPutImage(317, 198, 3, 2);
    EXPECT_EQ(At(317, 198), 1);
    EXPECT_EQ(At(318, 198), 0);
    EXPECT_EQ(At(319, 198), 2);
    EXPECT_EQ(At(317, 199), 3);
    EXPECT_EQ(At(319, 199), 0);
    EXPECT_EQ(At(316, 198), 5);

    uint8_t back[6] = {};
    VImage = back;
    // Writes through VImage, so back must hold width * height bytes.
    DoGetImage(317, 198, 3, 2);
    EXPECT_EQ(0, std::memcmp(back, pixels, 6));

    // Zero sizes, and rectangles that would run off the page, copy nothing.
    std::vector<uint8_t> before = Snapshot();
    VImage = pixels;
    DoPutImage(10, 10, 0, 5);
    DoPutImage(10, 10, 3, -1);
    // 318 + 3 = 321 is one column too far; the whole rectangle is refused, not trimmed.
    DoPutImage(318, 10, 3, 2);
    DoPutImage(10, 199, 3, 2);
    DoPutImage(-1, 10, 3, 2);
    EXPECT_EQ(Snapshot(), before);
}

}  // namespace
