// view.h — where the picture of page 0 goes and how it is scaled:
// the frame for each way of scaling, and a scaler into 32-bit pixels. No
// SDL here, so tests and benchmarks can call it with any size.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/shared/frame.h"
#include "platform/platform.h"

struct ViewRect {
    int x, y, w, h;
};

// Where page 0 goes in an output of w x h pixels, centred. 4:3 (sharp or
// nearest) fills the output's width or height; square pixels take the
// largest whole scale that fits. Below one output pixel a pixel, either
// gets the largest fit of its shape.
ViewRect View_Frame(Scale scale, int w, int h);

// The mode's name as the window says it ("4:3 sharp").
const char *View_ScaleName(Scale scale);

// The mouse's window coordinates and the output's pixels, on one axis of
// `points` coordinates shown with `pixels` pixels (more pixels than
// coordinates on a high-DPI desktop): coordinate v as the pixel in its
// middle, and pixel v as the coordinate it lies in.
int View_ToPixels(int v, int points, int pixels);
int View_ToPoints(int v, int pixels, int points);
// On one axis of a frame that starts at output pixel `at` and is `length`
// long, showing `from` screen pixels: the screen pixel under output pixel
// p (clamped to the screen), and the output pixel in the middle of screen
// pixel s.
int View_ScreenPixel(int p, int at, int length, int from);
int View_OutputPixel(int s, int at, int length, int from);

// One axis of the scaled picture: for each output pixel the source pixel
// it starts in and that pixel's share of it (0..256); the rest, if any, is
// the next source pixel's.
struct ViewAxis {
    int from = 0, to = 0;
    bool sharp = false;
    std::vector<int> first;
    std::vector<uint16_t> share;
    std::vector<int> mixed;  // the output pixels that mix two, in order
    int whole = 0;  // to / from when every output pixel is one source pixel's alone and repeated evenly
};
// Makes `axis` map `from` source pixels onto `to` output pixels. Sharp:
// each output pixel mixes the (at most two) source pixels under it by the
// length of each it covers, so every source pixel gets the same length on
// the output and only the pixel where two meet is blended. This is the
// limit of scaling by a whole factor with nearest-neighbour and then to
// the final size with linear filtering. Not sharp, or shrinking: nearest.
void View_MakeAxis(ViewAxis *axis, int from, int to, bool sharp);

// Rows expanded across, kept between the rows of one draw.
struct ViewScaler {
    ViewAxis x, y;
    std::vector<uint32_t> rows[2];
    int rowOf[2] = {-1, -1};
};
// Sets the scaler for a frame of w x h (nothing to do when it is as before).
void View_Set(ViewScaler *s, Scale scale, int w, int h);

// Draws the part of the frame that the source pixels in `band` reach
// (inclusive; the whole of page 0 for {0, 0, 319, 199}) into `pixels` (the
// frame's top-left pixel, `pitch` bytes a row), through `lut` (page 0's
// indices as pixels with 8-bit components). Returns the frame pixels drawn,
// relative to the frame.
ViewRect View_Draw(ViewScaler *s, const uint8_t *screen, const uint32_t lut[256], uint8_t *pixels, int pitch,
                   const Band &band);

// `a` and `b` mixed, `share` / 256 of `a`, each 8-bit component rounded.
inline uint32_t View_Mix(uint32_t a, uint32_t b, unsigned share)
{
    unsigned rest = 256 - share;
    uint32_t lo = ((a & 0x00FF00FFu) * share + (b & 0x00FF00FFu) * rest + 0x00800080u) >> 8;
    uint32_t hi = ((a >> 8) & 0x00FF00FFu) * share + ((b >> 8) & 0x00FF00FFu) * rest + 0x00800080u;
    return (lo & 0x00FF00FFu) | (hi & 0xFF00FF00u);
}
