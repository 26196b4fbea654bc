// test_pngstore.cpp — the PNG writer without libpng (the browser's
// snapshots) read back by libpng: same indices, same palette as the
// desktop's writer gives.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/shared/png.h"
#include "platform/platform.h"
#include "support/support.h"

namespace {

std::string TempPath(const char *name)
{
    return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name)).string();
}

void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<uint8_t> Pattern(int w, int h)
{
    std::vector<uint8_t> px(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[size_t(y) * size_t(w) + size_t(x)] = uint8_t((x * 7 + y * 13) ^ (x >> 3));
    return px;
}

std::vector<uint8_t> Palette6()
{
    std::vector<uint8_t> pal(256 * 3);
    for (int i = 0; i < 256; ++i) {
        pal[size_t(3 * i)] = uint8_t(i & 63);
        pal[size_t(3 * i + 1)] = uint8_t((i * 5) & 63);
        pal[size_t(3 * i + 2)] = uint8_t(63 - (i >> 2));
    }
    return pal;
}

// Sizes: the screen (one stored block), a single pixel, and one whose rows
// need several stored blocks of at most 65535 bytes.
TEST(PngStored, LibpngReadsBackIndicesAndPalette)
{
    const std::vector<uint8_t> pal = Palette6();
    for (auto [w, h] : std::vector<std::pair<int, int>>{{320, 200}, {1, 1}, {300, 500}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        std::vector<uint8_t> px = Pattern(w, h);
        std::string path = TempPath("stored.png");
        WriteBytes(path, Png_StoredIndexed(px.data(), w, h, pal.data()));
        support::Snapshot png;
        ASSERT_TRUE(support::ReadPng(path, &png));
        EXPECT_EQ(png.width, w);
        EXPECT_EQ(png.height, h);
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(png.paletteCount, 256);
        EXPECT_EQ(png.pixels, px);
        std::remove(path.c_str());
    }
}

TEST(PngStored, SameImageAsTheDesktopWriter)
{
    PlatformOptions opts;
    opts.headless = true;
    ASSERT_EQ(I_Init(opts), 0);
    std::vector<uint8_t> px = Pattern(SCREENWIDTH, SCREENHEIGHT);
    std::copy(px.begin(), px.end(), I_Screen);
    for (int i = 0; i < 256; ++i)
        I_SetPaletteEntry(i, (i * 3) & 63, 63 - (i & 63), (i >> 2) & 63);
    std::string viaLibpng = TempPath("libpng.png"), stored = TempPath("stored2.png");
    ASSERT_TRUE(I_WriteSnapshot(viaLibpng.c_str()));
    WriteBytes(stored, Png_StoredIndexed(I_Screen, SCREENWIDTH, SCREENHEIGHT, I_Palette()));
    support::Snapshot a, b;
    ASSERT_TRUE(support::ReadPng(viaLibpng, &a));
    ASSERT_TRUE(support::ReadPng(stored, &b));
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_EQ(a.palette, b.palette);
    std::remove(viaLibpng.c_str());
    std::remove(stored.c_str());
}

// Whether libpng reads the whole 64x64 file without complaint. Plain
// arrays only: libpng's errors jump over destructors.
bool LibpngReadsAll(const std::string &path)
{
    static uint8_t pixels[64 * 64];
    png_bytep rows[64];
    for (int y = 0; y < 64; ++y)
        rows[y] = pixels + 64 * y;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, f);
        png_read_info(png, info);
        if (png_get_image_width(png, info) == 64 && png_get_image_height(png, info) == 64) {
            png_read_image(png, rows);
            png_read_end(png, nullptr);
            ok = true;
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

// The checksums are real: the undamaged file reads, a flipped bit in the
// picture is refused.
TEST(PngStored, DamagedDataIsRefused)
{
    const std::vector<uint8_t> pal = Palette6();
    std::vector<uint8_t> px = Pattern(64, 64);
    std::string bytes = Png_StoredIndexed(px.data(), 64, 64, pal.data());
    std::string path = TempPath("damaged.png");
    WriteBytes(path, bytes);
    EXPECT_TRUE(LibpngReadsAll(path));
    size_t idat = bytes.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    bytes[idat + 4 + 2 + 5 + 100] ^= 0x10;  // past the zlib header and block header
    WriteBytes(path, bytes);
    EXPECT_FALSE(LibpngReadsAll(path));
    std::remove(path.c_str());
}

}  // namespace
