// test_graphics_images.cpp — image blocks: capture, clipped drawing, scaled drawing.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstring>
#include <vector>

#include "graphics.h"
#include "support/support.h"

namespace {

struct Images : PageTest {
    void TearDown() override
    {
        for (Image image : owned)
            FreeImage(image);
    }
    // A width x height image whose pixel (x, y) is 1 + x + 16 * y (so 0 never occurs by chance).
    Image Pattern(int width, int height)
    {
        Image image = AllocImageSpace(width, height);
        owned.push_back(image);
        image[0] = uint8_t(width >> 8);
        image[1] = uint8_t(width);
        image[2] = uint8_t(height >> 8);
        image[3] = uint8_t(height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image[4 + y * width + x] = uint8_t(1 + x + 16 * y);
        return image;
    }
    Image Blank(int width, int height)
    {
        Image image = AllocImageSpace(width, height);
        owned.push_back(image);
        std::memset(image, 0xEE, size_t(width * height + 4));
        return image;
    }
    std::vector<Image> owned;
};

TEST_F(Images, GetImageCapturesWithAHeader)
{
    for (int i = 0; i < 64000; ++i)
        VBufferPage[i] = uint8_t(i * 7 + i / 320);
    Image a = Blank(10, 5), b = Blank(10, 5);
    GetImage(10, 10, 19, 14, a);
    GetImage(19, 14, 10, 10, b);
    EXPECT_EQ(0, std::memcmp(a, b, 54));
    EXPECT_EQ(a[0], 0);
    EXPECT_EQ(a[1], 10);
    EXPECT_EQ(a[2], 0);
    EXPECT_EQ(a[3], 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(a[4 + y * 10 + x], At(10 + x, 10 + y)) << x << "," << y;

    // Clamped to the screen, and the header says so.
    Image corner = Blank(21, 21);
    GetImage(310, 190, 330, 210, corner);
    EXPECT_EQ(corner[1], 10);
    EXPECT_EQ(corner[3], 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(corner[4 + y * 10 + x], At(310 + x, 190 + y));
    EXPECT_EQ(corner[4 + 100], 0xEE);

    // Wider than 255: the high byte of the width.
    Image row = Blank(320, 1);
    GetImage(0, 5, 319, 5, row);
    EXPECT_EQ(row[0] * 256 + row[1], 320);
    EXPECT_EQ(row[4 + 300], At(300, 5));

    // Wholly off the screen: an empty image, nothing copied.
    Image off = Blank(10, 10);
    GetImage(400, 10, 409, 19, off);
    EXPECT_EQ(off[0] * 256 + off[1], 0);
    EXPECT_EQ(off[4], 0xEE);
    ClearScreen();
    PutImage(0, 0, off);
    EXPECT_EQ(Count(), 0);
}

TEST_F(Images, PutImageClipsOnEverySide)
{
    Image image = Pattern(10, 6);
    PutImage(-5, 0, image);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(At(x, y), 1 + (x + 5) + 16 * y);
    EXPECT_EQ(Count(), 5 * 6);
    EXPECT_FALSE(VImage >= image && VImage < image + 64) << "cut at the side: drawn from a temporary block";

    ClearScreen();
    PutImage(0, -3, image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(At(x, y), 1 + x + 16 * (y + 3));
    EXPECT_EQ(Count(), 10 * 3);
    EXPECT_EQ(VImage, image + 4 + 3 * 10) << "cut at the top: drawn from the block itself";

    // A clip rectangle that cuts all four sides.
    ClearScreen();
    SetClipRect(102, 51, 105, 53);
    PutImage(100, 50, image);
    for (int y = 50; y < 56; ++y)
        for (int x = 100; x < 110; ++x)
            ASSERT_EQ(At(x, y), x >= 102 && x <= 105 && y >= 51 && y <= 53 ? 1 + (x - 100) + 16 * (y - 50) : 0);
    EXPECT_EQ(Count(), 4 * 3);

    // Outside the clip: nothing drawn, nothing taken.
    ResetClipRect();
    ClearScreen();
    VImage = nullptr;
    PutImage(320, 0, image);
    PutImage(0, 200, image);
    PutImage(-10, 0, image);
    PutImage(0, -6, image);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(VImage, nullptr);

    // Opaque: index 0 overwrites what was there.
    std::memset(VBufferPage, 9, 64000);
    image[4] = 0;
    PutImage(30, 30, image);
    EXPECT_EQ(At(30, 30), 0);
    EXPECT_EQ(At(31, 30), 2);
    EXPECT_EQ(At(29, 30), 9);
}

TEST_F(Images, PutScaledImageTakesTheProportionalSourcePixel)
{
    // 2 x 2 into 4 x 4: four 2 x 2 blocks.
    Image small = Pattern(2, 2);
    PutScaledImage(0, 0, 3, 3, small);
    const int tl = 1, tr = 2, bl = 17, br = 18;
    const int grid[4][4] = {{tl, tl, tr, tr}, {tl, tl, tr, tr}, {bl, bl, br, br}, {bl, bl, br, br}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(At(x, y), grid[y][x]) << x << "," << y;
    EXPECT_EQ(Count(), 16);

    // 4 x 4 into 2 x 2: pixels (0,0), (2,0), (0,2), (2,2).
    ClearScreen();
    Image big = Pattern(4, 4);
    PutScaledImage(10, 10, 11, 11, big);
    EXPECT_EQ(At(10, 10), 1);
    EXPECT_EQ(At(11, 10), 3);
    EXPECT_EQ(At(10, 11), 33);
    EXPECT_EQ(At(11, 11), 35);
    EXPECT_EQ(Count(), 4);

    // Each axis on its own: 3 x 6 into 6 x 3.
    ClearScreen();
    Image tall = Pattern(3, 6);
    PutScaledImage(0, 0, 5, 2, tall);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(At(x, y), 1 + x / 2 + 16 * (y * 2)) << x << "," << y;

    // The image's own size: exactly PutImage.
    ClearScreen();
    Image own = Pattern(7, 5);
    PutScaledImage(-3, 2, 3, 6, own);
    std::vector<uint8_t> scaled = Snapshot();
    ClearScreen();
    PutImage(-3, 2, own);
    EXPECT_EQ(Snapshot(), scaled);

    // Boxes of one column or row, or given bottom-right first: nothing.
    ClearScreen();
    PutScaledImage(0, 0, 0, 10, small);
    PutScaledImage(0, 5, 10, 5, small);
    PutScaledImage(10, 10, 0, 0, small);
    PutScaledImage(320, 0, 400, 10, small);
    EXPECT_EQ(Count(), 0);
}

TEST_F(Images, ClippingNeverChangesWhichSourcePixelShows)
{
    Image image = Pattern(3, 3);
    PutScaledImage(50, 50, 69, 69, image);
    std::vector<uint8_t> whole = Snapshot();
    ClearScreen();
    PutScaledImage(-7, -4, 12, 15, image);  // the same box moved 57 left and 54 up
    for (int y = 0; y <= 15; ++y)
        for (int x = 0; x <= 12; ++x)
            ASSERT_EQ(At(x, y), whole[(y + 54) * 320 + x + 57]) << x << "," << y;
    EXPECT_EQ(Count(), 13 * 16);

    ClearScreen();
    SetClipRect(55, 60, 65, 62);
    PutScaledImage(50, 50, 69, 69, image);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            ASSERT_EQ(At(x, y), x >= 55 && x <= 65 && y >= 60 && y <= 62 ? whole[y * 320 + x] : 0);
}

TEST_F(Images, BlocksHoldTheirFullSizeAndComeBack)
{
    // Larger than a 16-bit size: the block must not wrap around.
    Image wide = AllocImageSpace(320, 210);
    EXPECT_GE(malloc_usable_size(wide), size_t(320 * 210 + 4));
    std::memset(wide, 1, 320 * 210 + 4);
    FreeImage(wide);
    FreeImage(nullptr);

    // The temporary blocks of clipped and scaled drawing are released.
    Image image = Pattern(40, 40);
    // Warmed up first: the allocator's thread cache counts freed blocks as in use.
    PutImage(-20, -20, image);
    PutScaledImage(-30, 10, 100, 90, image);
    size_t before = mallinfo2().uordblks;
    PutImage(-20, -20, image);
    PutScaledImage(-30, 10, 100, 90, image);
    EXPECT_EQ(mallinfo2().uordblks, before);
    EXPECT_GT(Count(), 0);
}

}  // namespace
