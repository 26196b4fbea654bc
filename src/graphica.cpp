// graphica.cpp — raster operations: pixels, spans, bars, page copies, image transfer, DAC.
#include "graphica.h"

#include <cstring>
#include <utility>

#include "platform/platform.h"

// Draws straight into 320x200 pages of one byte per pixel, and copies whole pages between the
// screen and the buffer. Drawing goes to the page VPage points at, which starts as the screen.
// Pixels, lines and bars are cut to the clip rectangle, which must itself lie on the page because
// no further check follows. The image transfers ignore that rectangle: their caller clips, points
// VImage at the packed pixels and then calls.
uint8_t *VScreenPage = I_Screen;
uint8_t *VBufferPage = nullptr;
uint8_t *VPage = I_Screen;
uint8_t *VImage = nullptr;

namespace {
constexpr int PAGEWIDTH = 320;
constexpr int PAGEHEIGHT = 200;
constexpr int PAGEBYTES = PAGEWIDTH * PAGEHEIGHT;

uint8_t *RowAddress(int x, int y) { return VPage + y * PAGEWIDTH + x; }

// The packed rectangle must lie wholly on the page; a bad one would run
// past the page's end.
bool OnPage(int x, int y, int width, int height)
{
    // With a width of 50 the largest x accepted is 270, as 270 + 50 = 320.
    return width > 0 && height > 0 && x >= 0 && y >= 0 && x + width <= PAGEWIDTH
           && y + height <= PAGEHEIGHT;
}
}  // namespace

int SetVideoMode(int mode) { return I_SetVideoMode(mode); }

void ShowBuffer()
{
    // Without a buffer both page copies do nothing.
    if (VBufferPage)
        std::memcpy(VScreenPage, VBufferPage, PAGEBYTES);
}

void SaveScreen()
{
    if (VBufferPage)
        std::memcpy(VBufferPage, VScreenPage, PAGEBYTES);
}

void ClearScreen() { std::memset(VPage, 0, PAGEBYTES); }

void PutPixel(int x, int y)
{
    // The clip rectangle never reaches below 0, so negatives fail here too.
    if (x < VMinX || x > VMaxX || y < VMinY || y > VMaxY)
        return;
    *RowAddress(x, y) = VPixelColor;
}

int GetPixel(int x, int y)
{
    // Reading is limited by the page, not by the clip rectangle; outside it the answer is 0.
    if (x < 0 || x >= PAGEWIDTH || y < 0 || y >= PAGEHEIGHT)
        return 0;
    return *RowAddress(x, y);
}

void HLine(int x1, int x2, int y)
{
    if (y < VMinY || y > VMaxY)
        return;
    if (x2 < VMinX || x1 > VMaxX)
        return;
    if (x1 < VMinX)
        x1 = VMinX;
    if (x2 > VMaxX)
        x2 = VMaxX;
    // Ends given in reverse order draw nothing; unlike Bar, this does not swap them.
    if (x1 > x2)
        return;
    std::memset(RowAddress(x1, y), VPixelColor, size_t(x2 - x1 + 1));
}

void VLine(int x, int y1, int y2)
{
    if (x < VMinX || x > VMaxX)
        return;
    if (y2 < VMinY || y1 > VMaxY)
        return;
    if (y1 < VMinY)
        y1 = VMinY;
    if (y2 > VMaxY)
        y2 = VMaxY;
    for (uint8_t *p = RowAddress(x, y1); y1 <= y2; ++y1, p += PAGEWIDTH)
        *p = VPixelColor;
}

void Bar(int x1, int y1, int x2, int y2)
{
    // Negative corners move to 0 before the swap, so a bar from 10 to -5 covers 0 to 10. One with
    // both ends negative is dropped.
    if (x1 < 0) {
        if (x2 < 0)
            return;
        x1 = 0;
    }
    if (x2 < 0)
        x2 = 0;
    if (y1 < 0) {
        if (y2 < 0)
            return;
        y1 = 0;
    }
    if (y2 < 0)
        y2 = 0;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (x1 > VMaxX || x2 < VMinX || y1 > VMaxY || y2 < VMinY)
        return;
    if (x1 < VMinX)
        x1 = VMinX;
    if (x2 > VMaxX)
        x2 = VMaxX;
    if (y1 < VMinY)
        y1 = VMinY;
    if (y2 > VMaxY)
        y2 = VMaxY;
    size_t width = size_t(x2 - x1 + 1);
    for (uint8_t *p = RowAddress(x1, y1); y1 <= y2; ++y1, p += PAGEWIDTH)
        std::memset(p, VPixelColor, width);
}

void DoGetImage(int x, int y, int width, int height)
{
    // A refused rectangle leaves the memory at VImage unwritten. Otherwise that memory must hold
    // width * height bytes, as the rows are stored without gaps.
    if (!OnPage(x, y, width, height))
        return;
    const uint8_t *src = RowAddress(x, y);
    uint8_t *dst = VImage;
    for (int row = 0; row < height; ++row, src += PAGEWIDTH, dst += width)
        std::memcpy(dst, src, size_t(width));
}

void DoPutImage(int x, int y, int width, int height)
{
    if (!OnPage(x, y, width, height))
        return;
    const uint8_t *src = VImage;
    uint8_t *dst = RowAddress(x, y);
    for (int row = 0; row < height; ++row, src += width, dst += PAGEWIDTH)
        std::memcpy(dst, src, size_t(width));
}

void SetPaletteEntry(int index, int r, int g, int b) { I_SetPaletteEntry(index, r, g, b); }
