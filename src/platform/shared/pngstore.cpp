// pngstore.cpp — an 8-bit indexed PNG with no compression (stored deflate
// blocks), for builds without libpng: the browser's snapshots.
#include <algorithm>

#include "platform/shared/frame.h"
#include "platform/shared/png.h"

namespace {
// A bytewise table CRC-32. Inverting on entry and on exit means a returned value can be passed
// back as `crc` to continue over more data; the default 0 starts a new sum.
uint32_t Crc32(const uint8_t *data, std::size_t n, uint32_t crc = 0)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Both sums stay below 65521, so each fits its 16 bits of the result. The single byte 0x61 gives a
// = 98, b = 98, so 0x00620062.
uint32_t Adler32(const std::string &data)
{
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

void Put32(std::string &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xFF);
}

void Chunk(std::string &out, const char *type, const std::string &body)
{
    // The length counts the body alone, while the CRC below covers the type and the body.
    Put32(out, uint32_t(body.size()));
    std::string typed = std::string(type, 4) + body;
    out += typed;
    Put32(out, Crc32(reinterpret_cast<const uint8_t *>(typed.data()), typed.size()));
}

// A zlib stream of stored blocks (at most 65535 bytes each).
std::string Stored(const std::string &raw)
{
    std::string z = "\x78\x01";
    std::size_t at = 0;
    // The test comes last so that empty input still gets one block, marked final; a stream without
    // a final block would not end.
    do {
        std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        bool last = at + n == raw.size();
        z += char(last ? 1 : 0);
        // Length, then its complement, low byte first, unlike the big-endian Adler sum at the end.
        // A 320x200 picture has 200 * 321 = 64200 bytes (0xFAC8): one block, headed 01 C8 FA 37
        // 05.
        z += char(n & 0xFF);
        z += char(n >> 8);
        z += char(~n & 0xFF);
        z += char((~n >> 8) & 0xFF);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    Put32(z, Adler32(raw));
    return z;
}
}  // namespace

std::string Png_StoredIndexed(const uint8_t *pixels, int width, int height, const uint8_t *palette6)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, uint32_t(width));
    Put32(ihdr, uint32_t(height));
    // The explicit 5 keeps the zero bytes, which would otherwise end the string.
    ihdr += std::string("\x08\x03\x00\x00\x00", 5);  // 8 bits, palette, deflate, no filter, no interlace
    Chunk(png, "IHDR", ihdr);
    std::string plte;
    for (int i = 0; i < 256 * 3; ++i)
        plte += char(Platform_Widen6(palette6[i]));
    Chunk(png, "PLTE", plte);
    std::string raw;
    raw.reserve(std::size_t(height) * (width + 1));
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        raw.append(reinterpret_cast<const char *>(pixels) + std::size_t(y) * width, width);
    }
    Chunk(png, "IDAT", Stored(raw));
    Chunk(png, "IEND", "");
    return png;
}
