// frame.cpp — page 0 and the palette, as pixels for a display, and what the display last showed.
#include <algorithm>
#include <cstring>

#include "platform/shared/frame.h"
#include "platform/platform.h"

// Pixels and palette entries are changed freely here, while a second copy of both records what the
// display last showed. A backend compares the two to find what to redraw, then calls Frame_Shown
// once the picture is out, which makes the present state the new baseline. Frame_Forget drops that
// baseline, so Frame_Dirty answers true until the next Frame_Shown.
uint8_t I_Screen[SCREENBYTES];

namespace {
uint8_t palette[256 * 3];
bool on = false;  // mode 0x13

uint8_t shownScreen[SCREENBYTES];
uint8_t shownPalette[256 * 3];
bool shownValid = false;  // the display holds shownScreen through shownPalette
}  // namespace

void I_SetPaletteEntry(int index, int r, int g, int b)
{
    // Out-of-range values wrap rather than clamp: index 256 sets entry 0, and a level of 64 is
    // stored as 0.
    uint8_t *p = palette + 3 * (index & 255);
    p[0] = uint8_t(r & 63);
    p[1] = uint8_t(g & 63);
    p[2] = uint8_t(b & 63);
}

const uint8_t *I_Palette() { return palette; }

void Frame_PixelTable(const uint8_t *palette6, int rshift, int gshift, int bshift, uint32_t extra,
                      uint32_t table[256])
{
    for (int i = 0; i < 256; ++i) {
        const uint8_t *c = palette6 + 3 * i;
        table[i] = extra | uint32_t(Platform_Widen6(c[0])) << rshift | uint32_t(Platform_Widen6(c[1])) << gshift
                   | uint32_t(Platform_Widen6(c[2])) << bshift;
    }
}

bool Frame_On() { return on; }
void Frame_SetOn(bool value) { on = value; }

void Frame_Shown()
{
    std::memcpy(shownScreen, I_Screen, sizeof shownScreen);
    std::memcpy(shownPalette, palette, sizeof shownPalette);
    shownValid = true;
}

void Frame_Forget() { shownValid = false; }

bool Frame_PaletteAsShown() { return shownValid && Platform_SameBytes(shownPalette, palette, sizeof shownPalette); }

bool Frame_Dirty() { return !Frame_PaletteAsShown() || !Platform_SameBytes(shownScreen, I_Screen, sizeof shownScreen); }

// Compares pixels only, so a changed palette or a forgotten picture must be checked for
// separately. With no change in rows 0 to 199 it leaves top 200 and bottom 199, and returns false.
bool Frame_ChangedRows(int first, int last, int *top, int *bottom)
{
    auto same = [](int y) {
        return Platform_SameBytes(shownScreen + y * SCREENWIDTH, I_Screen + y * SCREENWIDTH, SCREENWIDTH);
    };
    while (first <= last && same(first))
        ++first;
    while (last >= first && same(last))
        --last;
    *top = first;
    *bottom = last;
    return first <= last;
}

bool Frame_ChangedBand(int first, int last, Band *b)
{
    // Inverted limits, so the first changed row sets them all; y1 stays unwritten if none differs.
    b->y0 = -1;
    b->x0 = SCREENWIDTH;
    b->x1 = -1;
    for (int y = first; y <= last; ++y) {
        const uint8_t *now = I_Screen + y * SCREENWIDTH, *shown = shownScreen + y * SCREENWIDTH;
        if (Platform_SameBytes(now, shown, SCREENWIDTH))
            continue;
        if (b->y0 < 0)
            b->y0 = y;
        b->y1 = y;
        int x = 0, end = SCREENWIDTH - 1;
        // Needs no bound: the row is known to differ somewhere, which stops both scans.
        while (now[x] == shown[x])
            ++x;
        while (now[end] == shown[end])
            --end;
        b->x0 = std::min(b->x0, x);
        b->x1 = std::max(b->x1, end);
    }
    return b->y0 >= 0;
}
