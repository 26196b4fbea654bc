// make_icons.cpp — the game's own smiling face, drawn by its shaded-face
// renderer, as square RGBA PNG icons.
//   make_icons OUTDIR SIZE...   (writes OUTDIR/SIZExSIZE/pimbly.png; run
//                                where the game finds sphere.dat)
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board.h"
#include "face_render.h"
#include "graphics.h"
#include "platform/platform.h"

namespace {

// Expects size * size * 4 bytes of straight, not premultiplied, RGBA, rows from the top, as Render
// returns them. On false, a partly written file may stay at path.
bool WritePng(const std::string &path, const std::vector<uint8_t> &rgba, int size)
{
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handlers given, libpng reports an error in the calls below by jumping back to
    // this setjmp, so their failures all end in this one cleanup.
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
    // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
    return std::fclose(file) == 0;
}

}  // namespace

using namespace face_render;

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
    // Taken once; Render only reads it, so each size is drawn from the same full-size face.
    std::vector<Rgba> face = TakeFace();
    for (int k = 2; k < argc; ++k) {
        int size = std::atoi(argv[k]);
        // Text that is no number gives 0 from atoi and is refused here too. At 48, Render leaves a
        // margin of 3 and the face spans 42 pixels. Icons before a refused size are already
        // written.
        if (size < 8 || size > 1024) {
            std::fprintf(stderr, "make_icons: not an icon size: %s\n", argv[k]);
            return 2;
        }
        std::filesystem::path dir = std::filesystem::path(argv[1]) / (std::to_string(size) + "x" + std::to_string(size));
        // Taking an error code keeps this from throwing; a directory that could not be made shows
        // up as WritePng failing to open its file.
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        std::string path = (dir / "pimbly.png").string();
        if (!WritePng(path, Render(face, size, Sampling::Bilinear), size)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    FreeSmiles();
    KillGraphics();
    return 0;
}
