// make_intro.cpp — draws the title picture with the game's own sphere and
// shapes and writes it as intro.dat.
#include <cstdio>
#include <string>

#include "graphics.h"
#include "platform/platform.h"
#include "sphere_map.h"

namespace {

constexpr int SIZE = 141;
constexpr int VALUES = SIZE * SIZE + 4;
constexpr long MAXBYTES = 65535;  // the old reader took the length as a 16-bit count

// The intensity map the game would load, made here without the file.
void LoadSphereMap()
{
    VIntensitySphere = AllocImageSpace(MAPSIZE, MAPSIZE);
    VSphere = AllocImageSpace(MAPSIZE, MAPSIZE);
    VSphere[0] = VIntensitySphere[0] = 0;
    VSphere[1] = VIntensitySphere[1] = MAPSIZE;
    VSphere[2] = VIntensitySphere[2] = 0;
    VSphere[3] = VIntensitySphere[3] = MAPSIZE;
    for (int y = 0; y < MAPSIZE; ++y)
        for (int x = 0; x < MAPSIZE; ++x)
            VIntensitySphere[4 + y * MAPSIZE + x] = static_cast<unsigned char>(SphereIntensity(x, y));
}

int MouthHalfWidth(int y)
{
    int dy = y - 108;
    int half = 0;
    while ((half + 1) * (half + 1) + dy * dy <= 62 * 62)
        ++half;
    return half;
}

// A big red grin at (10, 10)-(190, 190) of the current page. Red and black
// are the only colours with one- and two-digit indices, so everything else
// (the whites of the eyes) is kept small.
void DrawGrin()
{
    ClearScreen();
    SetColor(0, 100);
    Sphere(10, 10, 190, 190);
    SetColor(3, 100);
    FillCircle(52, 45, 86, 95);
    FillCircle(114, 45, 148, 95);
    SetColor(0, 0);
    FillCircle(62, 62, 82, 92);
    FillCircle(118, 62, 138, 92);
    // The open mouth: the lower part of a circle below a chord, with a row
    // of upper teeth.
    for (int y = 112; y <= 168; ++y) {
        int half = MouthHalfWidth(y);
        SetColor(0, 0);
        HLine(100 - half, 100 + half, y);
        if (y > 122)
            continue;
        SetColor(3, 100);
        HLine(100 - half + 4, 100 + half - 4, y);
        SetColor(0, 0);
        for (int gap = -45; gap <= 45; gap += 15)
            HLine(100 + gap - 1, 100 + gap + 1, y);
    }
}

// One line per row, every value followed by one space, CR/LF after that space.
std::string IntroFile(const unsigned char *block)
{
    std::string file;
    for (int k = 0; k < VALUES; ++k) {
        file += std::to_string(block[k]) + " ";
        bool rowend = k >= 4 && (k - 4) % SIZE == SIZE - 1;
        if (rowend)
            file += "\r\n";
    }
    return file;
}

// The old reader: text mode (CRs dropped), and after each value it moved to
// just past the first space at or after where that value's parse began.
bool CheckOldReader(const std::string &file, const unsigned char *block)
{
    if (long(file.size()) > MAXBYTES) {
        std::fprintf(stderr, "make_intro: %zu bytes, more than the old reader could take\n", file.size());
        return false;
    }
    std::string text;
    for (char c : file)
        if (c != '\r')
            text += c;
    std::size_t p = 0;
    for (int k = 0; k < VALUES; ++k) {
        std::size_t q = p;
        while (q < text.size() && (text[q] == ' ' || text[q] == '\n'))
            ++q;
        int v = 0;
        while (q < text.size() && text[q] >= '0' && text[q] <= '9')
            v = v * 10 + (text[q++] - '0');
        while (p < text.size() && text[p] != ' ')
            ++p;
        if (p >= text.size() || (v & 255) != block[k]) {
            std::fprintf(stderr, "make_intro: the old reader goes wrong at value %d\n", k);
            return false;
        }
        ++p;
    }
    std::printf("intro.dat: %zu bytes\n", file.size());
    return true;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_intro OUTPUT\n");
        return 2;
    }
    PlatformOptions options;
    options.headless = true;
    if (I_Init(options) != 0 || !AllocBufSpace())
        return 1;
    InitFourColorPalette();
    ResetClipRect();
    LoadSphereMap();
    SetVideoPage(1);
    DrawGrin();

    Image full = AllocImageSpace(181, 181);
    GetImage(10, 10, 190, 190, full);
    ClearScreen();
    PutScaledImage(0, 0, SIZE - 1, SIZE - 1, full);
    FreeImage(full);
    Image picture = AllocImageSpace(SIZE, SIZE);
    GetImage(0, 0, SIZE - 1, SIZE - 1, picture);

    std::string file = IntroFile(picture);
    bool good = CheckOldReader(file, picture);
    FreeImage(picture);
    if (!good)
        return 1;
    std::FILE *out = std::fopen(argv[1], "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "make_intro: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
