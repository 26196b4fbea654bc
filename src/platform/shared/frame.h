// frame.h — page 0 and the palette as last shown: what changed since, and pixel tables.
#pragma once

#include <cstddef>
#include <cstdint>

// A 6-bit DAC component as an 8-bit one, rounded: every picture the
// platform makes of page 0 (window, page, snapshot, icon) uses it.
inline uint8_t Platform_Widen6(uint8_t c) { return uint8_t((c * 255 + 31) / 63); }
// The palette as 32-bit pixels: each 8-bit component at its shift, `extra`
// (an alpha) or'ed in.
void Frame_PixelTable(const uint8_t *palette6, int rshift, int gshift, int bshift, uint32_t extra,
                      uint32_t table[256]);
// Mode 0x13 is on (set by I_SetVideoMode).
bool Frame_On();
void Frame_SetOn(bool on);
// Page 0 and the palette are now what is shown.
void Frame_Shown();
// The next present must draw everything (a new display, a moved window).
void Frame_Forget();
// Page 0 or the palette moved on since the last present.
bool Frame_Dirty();
// Only page 0 moved on: the palette and the display are as shown.
bool Frame_PaletteAsShown();
// Rows first..last that differ from what is shown: the first and last of
// them; false when none does.
bool Frame_ChangedRows(int first, int last, int *top, int *bottom);
// The same, with the columns: the changed part of rows first..last
// (inclusive); false when none changed.
struct Band {
    int x0, y0, x1, y1;
};
bool Frame_ChangedBand(int first, int last, Band *band);

// The quickest comparison of byte ranges this build has (page 0 is
// compared many times a second); platform.cpp chooses it.
bool Platform_SameBytes(const uint8_t *a, const uint8_t *b, std::size_t n);
