// make_icons.cpp — the game's own smiling face, drawn by its shaded-face
// renderer, as square RGBA PNG icons.
//   make_icons OUTDIR SIZE...   (writes OUTDIR/SIZExSIZE/pimbly.png; run
//                                where the game finds sphere.dat)
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board.h"
#include "graphica.h"
#include "graphics.h"
#include "platform/platform.h"

namespace {

constexpr int FACE = 181;  // the full-size face, (10, 10)-(190, 190)

// Premultiplied RGBA, 0..1, so that blending across the edge stays clean.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};

std::vector<Rgba> TakeFace()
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

Rgba Sample(const std::vector<Rgba> &face, float x, float y)
{
    // Bilinear between pixel centres; outside the face is transparent.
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

// The face at `size` pixels with a margin of a sixteenth all round: each
// pixel averages enough samples to cover its share of the face.
std::vector<uint8_t> Render(const std::vector<Rgba> &face, int size)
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
                    Rgba c = Sample(face, fx, fy);
                    sum.r += c.r, sum.g += c.g, sum.b += c.b, sum.a += c.a;
                }
            float n = float(subs * subs);
            uint8_t *p = &rgba[(size_t(y) * size + x) * 4];
            float a = sum.a / n;
            if (a <= 0)
                continue;
            p[0] = uint8_t(std::lround(std::min(1.0f, sum.r / sum.a) * 255));
            p[1] = uint8_t(std::lround(std::min(1.0f, sum.g / sum.a) * 255));
            p[2] = uint8_t(std::lround(std::min(1.0f, sum.b / sum.a) * 255));
            p[3] = uint8_t(std::lround(std::min(1.0f, a) * 255));
        }
    return rgba;
}

bool WritePng(const std::string &path, const std::vector<uint8_t> &rgba, int size)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(size), png_uint_32(size), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y)
        png_write_row(png, rgba.data() + size_t(y) * size * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icons OUTDIR SIZE...\n");
        return 2;
    }
    PlatformOptions options;
    options.headless = true;
    if (I_Init(options) != 0)
        return 1;
    boardsize = 3;
    if (!InitGraphics())
        return 1;
    std::vector<Rgba> face = TakeFace();
    for (int k = 2; k < argc; ++k) {
        int size = std::atoi(argv[k]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "make_icons: not an icon size: %s\n", argv[k]);
            return 2;
        }
        std::filesystem::path dir = std::filesystem::path(argv[1]) / (std::to_string(size) + "x" + std::to_string(size));
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string path = (dir / "pimbly.png").string();
        if (!WritePng(path, Render(face, size), size)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    FreeSmiles();
    KillGraphics();
    return 0;
}
