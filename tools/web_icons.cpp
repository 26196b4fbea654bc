// web_icons.cpp — the page's icons, built with Emscripten and run by node at
// build time: the game's own smiling face at each size as raw RGBA, which
// tools/web-site.mjs turns into PNGs (the browser build has no libpng).
//   node web_icons.js OUTDIR NAME...   (NAME icon-SIZE or maskable-SIZE;
//                                       writes OUTDIR/NAME.rgba; run where
//                                       the game finds sphere.dat)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board.h"
#include "face_render.h"
#include "graphics.h"
#include "platform/platform.h"

using namespace face_render;

namespace {

// A maskable icon is opaque to its edges, which a launcher's mask may cut
// away; only the middle circle, 80 % of the width across, is always kept.
// The face takes three quarters of the width, on the page's black.
constexpr double MASKABLE_FACE = 0.75;

std::vector<uint8_t> Maskable(const std::vector<Rgba> &face, int size)
{
    // Render leaves a sixteenth of its size free on each side.
    int inner = int(std::lround(size * MASKABLE_FACE * 8 / 7));
    std::vector<uint8_t> drawn = Render(face, inner, Sampling::Nearest);
    std::vector<uint8_t> rgba(size_t(size) * size * 4, 0);
    int at = (size - inner) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            uint8_t *p = &rgba[(size_t(y) * size + x) * 4];
            p[3] = 255;
            int fx = x - at, fy = y - at;
            if (fx < 0 || fy < 0 || fx >= inner || fy >= inner)
                continue;
            const uint8_t *f = &drawn[(size_t(fy) * inner + fx) * 4];
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t((f[k] * f[3] + 127) / 255);  // over black
        }
    return rgba;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: web_icons OUTDIR NAME...\n");
        return 2;
    }
    boardsize = 3;
    // The buffer and the defaults (palette, sphere.dat) without a video mode:
    // nothing is shown.
    if (!AllocBufSpace())
        return 1;
    SetVideoDefaults();
    std::vector<Rgba> face = TakeFace();
    for (int k = 2; k < argc; ++k) {
        const char *name = argv[k];
        bool maskable = !std::strncmp(name, "maskable-", 9);
        const char *digits = maskable ? name + 9 : !std::strncmp(name, "icon-", 5) ? name + 5 : nullptr;
        int size = digits ? std::atoi(digits) : 0;
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "web_icons: not an icon: %s\n", name);
            return 2;
        }
        std::string path = std::string(argv[1]) + "/" + name + ".rgba";
        std::vector<uint8_t> rgba = maskable ? Maskable(face, size) : Render(face, size, Sampling::Nearest);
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
