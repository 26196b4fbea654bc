// web_icons.cpp — the page's icons, built with Emscripten and run by node at
// build time: the game's own smiling face at each size as raw RGBA, which
// tools/web-site.mjs turns into PNGs (the browser build has no libpng).
//   node web_icons.js OUTDIR SIZE...   (writes OUTDIR/icon-SIZE.rgba; run
//                                       where the game finds sphere.dat)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board.h"
#include "face_render.h"
#include "graphics.h"
#include "platform/platform.h"

using namespace face_render;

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
    std::vector<Rgba> face = TakeFace();
    for (int k = 2; k < argc; ++k) {
        int size = std::atoi(argv[k]);
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "web_icons: not an icon size: %s\n", argv[k]);
            return 2;
        }
        std::string path = std::string(argv[1]) + "/icon-" + std::to_string(size) + ".rgba";
        std::vector<uint8_t> rgba = Render(face, size, Sampling::Nearest);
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
