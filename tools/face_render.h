// face_render.h — the game's smiling face, taken from its shaded-face renderer and drawn at icon sizes (make_icons, web_icons).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "graphica.h"
#include "graphics.h"
#include "platform/platform.h"

namespace face_render {

constexpr int FACE = 181;  // the full-size face, (10, 10)-(190, 190)

// Premultiplied RGBA, 0..1, so that blending across the edge stays clean.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

// The face as the game draws it on page 1; transparent outside the sphere.
inline std::vector<Rgba> TakeFace()
{
    SetVideoPage(1);
    ClearScreen();
    DrawSmile();
    const uint8_t *pal = I_Palette();
    std::vector<Rgba> face(FACE * FACE);
    for (int y = 0; y < FACE; ++y)
        for (int x = 0; x < FACE; ++x) {
            int i = VPage[(y + 10) * 320 + x + 10];
            if (i == 0)
                continue;  // the background around the sphere
            face[y * FACE + x] = {pal[3 * i] / 63.0f, pal[3 * i + 1] / 63.0f, pal[3 * i + 2] / 63.0f, 1};
        }
    return face;
}

// How one sample reads the face: the pixel it falls in, or bilinear
// between pixel centres. The installed icons are bilinear, the page's
// nearest; each tool keeps the look it was made with.
enum class Sampling { Nearest, Bilinear };

inline Rgba SampleNearest(const std::vector<Rgba> &face, float x, float y)
{
    int px = int(std::floor(x)), py = int(std::floor(y));
    if (px < 0 || py < 0 || px >= FACE || py >= FACE)
        return {};
    return face[py * FACE + px];
}

inline Rgba SampleBilinear(const std::vector<Rgba> &face, float x, float y)
{
    // Outside the face is transparent.
    x -= 0.5f, y -= 0.5f;
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    Rgba out;
    for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
            int px = x0 + dx, py = y0 + dy;
            if (px < 0 || py < 0 || px >= FACE || py >= FACE)
                continue;
            float w = (dx ? fx : 1 - fx) * (dy ? fy : 1 - fy);
            const Rgba &c = face[py * FACE + px];
            out.r += w * c.r, out.g += w * c.g, out.b += w * c.b, out.a += w * c.a;
        }
    return out;
}

// The face at `size` pixels as straight RGBA bytes, with a margin of a
// sixteenth all round: each pixel averages a grid of samples fine enough
// to cover its share of the face.
inline std::vector<uint8_t> Render(const std::vector<Rgba> &face, int size, Sampling sampling)
{
    int margin = size / 16;
    float scale = float(FACE) / float(size - 2 * margin);
    int subs = std::max(4, int(std::ceil(scale * 2)));
    std::vector<uint8_t> rgba(size_t(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Rgba sum;
            for (int sy = 0; sy < subs; ++sy)
                for (int sx = 0; sx < subs; ++sx) {
                    float fx = (float(x - margin) + (sx + 0.5f) / float(subs)) * scale;
                    float fy = (float(y - margin) + (sy + 0.5f) / float(subs)) * scale;
                    Rgba c = sampling == Sampling::Nearest ? SampleNearest(face, fx, fy)
                                                           : SampleBilinear(face, fx, fy);
                    sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += c.a;
                }
            float a = sum.a / float(subs * subs);
            if (a <= 0)
                continue;
            uint8_t *p = &rgba[(size_t(y) * size + x) * 4];
            p[0] = uint8_t(std::lround(std::min(1.0f, sum.r / sum.a) * 255));
            p[1] = uint8_t(std::lround(std::min(1.0f, sum.g / sum.a) * 255));
            p[2] = uint8_t(std::lround(std::min(1.0f, sum.b / sum.a) * 255));
            p[3] = uint8_t(std::lround(std::min(1.0f, a) * 255));
        }
    return rgba;
}

}  // namespace face_render
