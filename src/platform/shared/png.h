// png.h — page 0 as an 8-bit indexed PNG's bytes.
#pragma once

#include <cstdint>
#include <string>

// A width x height 8-bit indexed PNG of `pixels` with a 256-entry palette of
// 6-bit components: the file's bytes ("" when it cannot be made).
std::string Png_Indexed(const uint8_t *pixels, int width, int height, const uint8_t *palette6);
// The same uncompressed (stored deflate blocks), for builds without libpng.
std::string Png_StoredIndexed(const uint8_t *pixels, int width, int height, const uint8_t *palette6);

// The encoder this build has (platform.cpp chooses): the browser has no libpng.
std::string Platform_Png(const uint8_t *pixels, int width, int height, const uint8_t *palette6);
