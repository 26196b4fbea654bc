// web_icons.cpp — the page's icons, built with Emscripten and run by node at
// build time: the game's own smiling face at each size as raw RGBA, which
// tools/web-site.mjs turns into PNGs (the browser build has no libpng).
//   node web_icons.js OUTDIR SIZE...   (writes OUTDIR/icon-SIZE.rgba; run
//                                       where the game finds sphere.dat)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board.h"
#include "graphica.h"
#include "graphics.h"
#include "platform/platform.h"

namespace {

constexpr int FACE = 181;  // the full-size face, (10, 10)-(190, 190)

// The face as premultiplied RGBA, 0..1; transparent outside the sphere.
std::vector<float> TakeFace()
{
    SetVideoPage(1);
    ClearScreen();
    DrawSmile();
    const uint8_t *pal = I_Palette();
    std::vector<float> face(FACE * FACE * 4, 0.0f);
    for (int y = 0; y < FACE; ++y)
        for (int x = 0; x < FACE; ++x) {
            int i = VPage[(y + 10) * 320 + x + 10];
            if (i == 0)
                continue;
            float *p = &face[(y * FACE + x) * 4];
            p[0] = pal[3 * i] / 63.0f, p[1] = pal[3 * i + 1] / 63.0f, p[2] = pal[3 * i + 2] / 63.0f, p[3] = 1;
        }
    return face;
}

// The face at `size` pixels with a margin of a sixteenth all round, each
// pixel the mean of a grid of nearest samples fine enough to cover it.
std::vector<uint8_t> Render(const std::vector<float> &face, int size)
{
    int margin = size / 16;
    float scale = float(FACE) / float(size - 2 * margin);
    int subs = std::max(4, int(std::ceil(scale * 2)));
    std::vector<uint8_t> rgba(size_t(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float sum[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < subs; ++sy)
                for (int sx = 0; sx < subs; ++sx) {
                    int fx = int(std::floor((float(x - margin) + (sx + 0.5f) / float(subs)) * scale));
                    int fy = int(std::floor((float(y - margin) + (sy + 0.5f) / float(subs)) * scale));
                    if (fx < 0 || fy < 0 || fx >= FACE || fy >= FACE)
                        continue;
                    for (int c = 0; c < 4; ++c)
                        sum[c] += face[(fy * FACE + fx) * 4 + c];
                }
            float a = sum[3] / float(subs * subs);
            if (a <= 0)
                continue;
            uint8_t *p = &rgba[(size_t(y) * size + x) * 4];
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::lround(std::min(1.0f, sum[c] / sum[3]) * 255));
            p[3] = uint8_t(std::lround(std::min(1.0f, a) * 255));
        }
    return rgba;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: web_icons OUTDIR SIZE...\n");
        return 2;
    }
    boardsize = 3;
    // The buffer and the defaults (palette, sphere.dat) without a video mode:
    // nothing is shown.
    if (!AllocBufSpace())
        return 1;
    SetVideoDefaults();
    std::vector<float> face = TakeFace();
    for (int k = 2; k < argc; ++k) {
        int size = std::atoi(argv[k]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "web_icons: not an icon size: %s\n", argv[k]);
            return 2;
        }
        std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".rgba";
        std::vector<uint8_t> rgba = Render(face, size);
        std::FILE *file = std::fopen(path.c_str(), "wb");
        bool ok = file && std::fwrite(rgba.data(), 1, rgba.size(), file) == rgba.size();
        if (file && std::fclose(file) != 0)
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "web_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
