// headless.cpp — the backend with no window: page 0 and the palette in
// memory, a virtual millisecond clock.
// (First cut: display and clock only; scripted input and the window come next.)
#include <cstring>

#include "platform/backend.h"
#include "platform/platform.h"

uint8_t I_Screen[SCREENBYTES];

namespace {
uint8_t palette[256 * 3];
long virtualMs = 0;  // program time in milliseconds
}  // namespace

int I_SetVideoMode(int mode)
{
    if (mode == 0x13)
        return 0x13;
    std::memset(I_Screen, 0, sizeof I_Screen);
    return mode;
}

void I_SetPaletteEntry(int index, int r, int g, int b)
{
    uint8_t *p = palette + 3 * (index & 255);
    p[0] = uint8_t(r & 63);
    p[1] = uint8_t(g & 63);
    p[2] = uint8_t(b & 63);
}

const uint8_t *I_Palette() { return palette; }

void I_Pump() { ++virtualMs; }

long I_Clock()
{
    I_Pump();
    // Whole timer ticks of 1000/18.2 ms, read in milliseconds.
    long ticks = virtualMs * 182 / 10000;
    return ticks * 10000 / 182;
}

void I_Delay(unsigned ms) { virtualMs += long(ms); }
void I_Sleep(unsigned seconds) { I_Delay(seconds * 1000u); }

void Backend_Shutdown() {}
