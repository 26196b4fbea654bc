// snapshot.cpp — page 0 as an 8-bit indexed PNG with the current palette.
#include <png.h>

#include <cstdio>

#include "platform/backend.h"
#include "platform/platform.h"

namespace {
bool WritePng(std::FILE *file, const uint8_t *pixels, const uint8_t *pal)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_color colours[256];
    for (int i = 0; i < 256; ++i) {
        colours[i].red = Platform_Widen6(pal[3 * i]);
        colours[i].green = Platform_Widen6(pal[3 * i + 1]);
        colours[i].blue = Platform_Widen6(pal[3 * i + 2]);
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, SCREENWIDTH, SCREENHEIGHT, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    png_write_info(png, info);
    for (int y = 0; y < SCREENHEIGHT; ++y)
        png_write_row(png, pixels + y * SCREENWIDTH);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

bool I_WriteSnapshot(const char *path)
{
    std::FILE *file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool ok = WritePng(file, I_Screen, I_Palette());
    // A full disk shows up at the flush or the close, not at the writes.
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        std::remove(path);
    return ok;
}
