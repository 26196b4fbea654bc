// xvfb_screen.h — what a private Xvfb shows, read from its screen file (-fbdir):
// the game window's picture, page pixel by page pixel, without asking the
// server or the game.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "support/support.h"

namespace support {

struct XvfbScreen {
    const uint8_t *map = nullptr;
    size_t size = 0;
    const uint32_t *pixels = nullptr;
    int stride = 0;                         // pixels a row
    int originX = 0, originY = 0;           // the game window's top left on the screen
    int width = 1280, height = 960;         // and its size

    XvfbScreen() = default;
    XvfbScreen(const XvfbScreen &) = delete;
    XvfbScreen &operator=(const XvfbScreen &) = delete;
    ~XvfbScreen()
    {
        if (map)
            munmap(const_cast<uint8_t *>(map), size);
    }

    // The screen file Xvfb keeps in `fbdir`.
    bool Open(const std::string &fbdir)
    {
        int fd = open((fbdir + "/Xvfb_screen0").c_str(), O_RDONLY);
        if (fd < 0)
            return false;
        struct stat st;
        fstat(fd, &st);
        size = size_t(st.st_size);
        void *m = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (m == MAP_FAILED)
            return false;
        map = static_cast<const uint8_t *>(m);
        auto field = [&](int i) {
            const uint8_t *p = map + 4 * i;  // XWD header: big-endian 32-bit fields
            return int(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        };
        if (field(11) != 32)  // bits a pixel
            return false;
        stride = field(12) / 4;
        pixels = reinterpret_cast<const uint32_t *>(map + field(0) + 12 * field(19));  // past the colour map
        return true;
    }
    // The screen pixel (0xRRGGBB) in the middle of page 0's pixel (x, y).
    uint32_t At(int x, int y) const
    {
        size_t sx = size_t(originX + (2 * x + 1) * width / 640), sy = size_t(originY + (2 * y + 1) * height / 400);
        return pixels[sy * size_t(stride) + sx] & 0xFFFFFFu;
    }
    // Whether page 0 shows `piece` in the game's font of `size`, in one
    // colour: the font's ink all of it, no pixel around it of it.
    bool ShowsText(const Piece &piece, int size = 5) const
    {
        const InkedPage &page = Inked({piece}, size);
        if (page.x1 < 0)
            return false;
        uint32_t ink = 0;
        bool found = false;
        for (int py = page.y0; py <= page.y1 && !found; ++py)
            for (int px = page.x0; px <= page.x1 && !found; ++px)
                if (page.Ink(px, py)) {
                    ink = At(px, py);
                    found = true;
                }
        for (int py = page.y0; py <= page.y1; ++py)
            for (int px = page.x0; px <= page.x1; ++px)
                if ((At(px, py) == ink) != page.Ink(px, py))
                    return false;
        return true;
    }
    // A digest of page 0's pixels x0..x1, y0..y1 as shown.
    uint64_t Digest(int x0, int y0, int x1, int y1) const
    {
        uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                h = (h ^ At(x, y)) * 1099511628211ull;
        return h;
    }
};

}  // namespace support
