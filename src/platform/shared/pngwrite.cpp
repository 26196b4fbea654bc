// pngwrite.cpp — an 8-bit indexed PNG compressed by libpng: the desktop's snapshots.
#include <png.h>

#include "platform/shared/frame.h"
#include "platform/shared/png.h"

namespace {
// libpng calls this with each piece of the file; the I/O pointer is the string Encode gave to
// png_set_write_fn.
void Append(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), length);
}

// Passed because a null flush function makes libpng use its own, which expects a FILE.
void NoFlush(png_structp) {}

bool Encode(std::string *out, const uint8_t *pixels, int width, int height, const uint8_t *pal)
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
    // A libpng error in any call below jumps back here. `png` and `info` are set before this point
    // and not changed after it, so both are still valid to destroy.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, Append, NoFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, 256);
    // Writes the header and palette, so both must be set by now and the rows can only follow.
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + y * width);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}
}  // namespace

std::string Png_Indexed(const uint8_t *pixels, int width, int height, const uint8_t *palette6)
{
    std::string out;
    // A failure midway leaves the bytes already appended in `out`; clearing them gives the caller
    // "" instead of a cut-off file.
    if (!Encode(&out, pixels, width, height, palette6))
        out.clear();
    return out;
}
