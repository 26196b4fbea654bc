// faces.cpp — the shaded sphere, the three face sprites, the intro picture and the dimming.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "board.h"
#include "graphics.h"
#include "keyboard.h"
#include "platform/platform.h"
#include "solutions.h"

Image VIntensitySphere = nullptr;
Image VSphere = nullptr;
float Light[3];

Image smile = nullptr;
Image outsmile = nullptr;
Image surprisedsmile = nullptr;
int SmilesMade = 0;

Image IntroData = nullptr;

namespace {

constexpr int SPHERESIZE = 201;
constexpr int SPHEREVALUES = SPHERESIZE * SPHERESIZE + 4;  // 40,405
constexpr int INTROSIZE = 141;
constexpr int INTROVALUES = INTROSIZE * INTROSIZE + 4;  // 19,885

// ---- Data files ------------------------------------------------------------

enum DataRead { DATA_OK, DATA_MISSING, DATA_NOMEMORY };

// Reads a shipped data file whole, as text: carriage returns are dropped and
// a Ctrl-Z ends the data. The text is 0-terminated; the caller frees it.
DataRead ReadDataText(const char *name, char **text)
{
    *text = nullptr;
    std::string path = I_FindDataFile(name);
    if (path.empty())
        return DATA_MISSING;
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return DATA_MISSING;
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        return DATA_MISSING;
    }
    // The one allocation here that may fail without ending the program: a
    // data file too big for memory gets its own message.
    std::size_t size = std::size_t(info.st_size);
    char *buffer = static_cast<char *>(std::malloc(size + 1));
    if (!buffer) {
        std::fclose(file);
        return DATA_NOMEMORY;
    }
    std::size_t got = std::fread(buffer, 1, size, file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        std::free(buffer);
        return DATA_MISSING;
    }
    std::size_t length = 0;
    for (std::size_t i = 0; i < got && buffer[i] != 26; ++i)
        if (buffer[i] != '\r')
            buffer[length++] = buffer[i];
    buffer[length] = 0;
    *text = buffer;
    return DATA_OK;
}

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\v' || c == '\f'; }

// Parses up to count white-space separated decimal numbers 0..255 into
// bytes[0..count-1]. Returns how many were read before the text ended or a
// word that is no such number.
int ParseBytes(const char *text, unsigned char *bytes, int count)
{
    const char *p = text;
    for (int k = 0; k < count; ++k) {
        while (IsSpace(*p))
            ++p;
        if (*p < '0' || *p > '9')
            return k;
        int value = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p++ - '0');
            if (value > 255)
                return k;
        }
        if (*p && !IsSpace(*p))
            return k;
        bytes[k] = static_cast<unsigned char>(value);
    }
    return count;
}

// ---- Start-up failure screens ----------------------------------------------

[[noreturn]] void SphereFailure(int x, const char *const lines[], int count, unsigned seconds)
{
    SetVideoPage(0);
    SetColor(2, 100);
    SetTextSize(8);
    for (int i = 0; i < count; ++i)
        SlowPutText(x, 50 + 10 * i, lines[i], 30);
    I_Sleep(seconds);
    I_Exit(1);  // a failed start must not look like a clean exit
}

[[noreturn]] void SphereMissing()
{
    static const char *const lines[] = {
        "File \"sphere.dat\" missing. ",
        "Both \"intro.dat\" and \"sphere.dat\"",
        "should be distributed with this ",
        "game, and are necessary to play.",
    };
    SphereFailure(32, lines, 4, 2);
}

[[noreturn]] void SphereNoMemory()
{
    static const char *const lines[] = {
        "Not enough memory to load the",
        "graphics. Free up some memory",
        "by unloading TSR's and try",
        "again. If running this game",
        "from Windows, you may need",
        "to exit to DOS (Windows 95,",
        "reboot in DOS Mode, or set ",
        "program properties to run in",
        "DOS mode).",
    };
    SphereFailure(40, lines, 9, 5);
}

// ---- Face sprites ----------------------------------------------------------

// The board's cell width for the current size (at least one pixel, so that
// a size the table has no cell for cannot overrun the capture).
int SpriteWidth()
{
    int width = boardsize < 16 ? piecewidths[boardsize] : 0;
    return width > 0 ? width : 1;
}

// Shrinks the full-size drawing at (10, 10)-(190, 190) to the sprite size in
// place and captures it.
Image CaptureFace()
{
    int width = SpriteWidth();
    Image full = AllocImageSpace(181, 181);
    GetImage(10, 10, 190, 190, full);
    PutScaledImage(10, 10, width + 9, width + 9, full);
    FreeImage(full);
    Image face = AllocImageSpace(width, width);
    GetImage(10, 10, width + 9, width + 9, face);
    return face;
}

void DrawFaceSphere(int facecolor, int featurecolor)
{
    ClearScreen();
    SetColor(facecolor, 100);
    Sphere(10, 10, 190, 190);
    SetColor(featurecolor, 0);
}

// Half the width of an ellipse centred on row yc at row y.
float HalfWidth(float xr, float yr, float yc, int y)
{
    float dy = float(y) - yc;
    return std::sqrt(yr * yr - dy * dy) * xr / yr;
}

// The smile: the lower half of a circle less a wider, higher ellipse.
void DrawCrescentMouth()
{
    for (int y = 95; y <= 165; ++y) {
        float d0 = HalfWidth(70, 70, 95, y);
        int x0 = int(100 - d0);
        int x3 = int(100 + d0);
        if (y > 145) {
            HLine(x0, x3, y);
            continue;
        }
        float d1 = HalfWidth(75, 60, 85, y);
        int x1 = int(100 - d1);
        int x2 = int(100 + d1);
        if (x0 < x1 && x2 < x3) {
            HLine(x0, x1, y);
            HLine(x2, x3, y);
        }
    }
}

// A 12-pixel band along two and a half periods of a cosine.
void DrawWavyMouth()
{
    const double pi = 3.14159265358979323846;
    int x[280], y[280];
    for (int k = 0; k < 140; ++k) {
        int px = 30 + k;
        double a = (double(px - 30) / 140) * 5 * pi + pi / 2;
        x[k] = px;
        y[k] = int(12 * std::cos(a) + 130);
        x[279 - k] = px + 1;
        y[279 - k] = int(12 * std::cos(a) + 142);
    }
    FillPoly(280, x, y);
}

}  // namespace

// ---- Shaded sphere -----------------------------------------------------------

void InitIntensitySphere()
{
    char *text;
    DataRead read = ReadDataText("sphere.dat", &text);
    if (read == DATA_MISSING)
        SphereMissing();
    if (read == DATA_NOMEMORY)
        SphereNoMemory();

    FreeImage(VIntensitySphere);
    FreeImage(VSphere);
    VIntensitySphere = AllocImageSpace(SPHERESIZE, SPHERESIZE);
    VSphere = AllocImageSpace(SPHERESIZE, SPHERESIZE);
    VSphere[0] = 0;
    VSphere[1] = SPHERESIZE;
    VSphere[2] = 0;
    VSphere[3] = SPHERESIZE;

    int values = ParseBytes(text, VIntensitySphere, SPHEREVALUES);
    std::free(text);
    // A short or garbled map would draw noise: treat it as no map at all.
    if (values < SPHEREVALUES)
        SphereMissing();
}

void Sphere(int left, int top, int right, int bottom)
{
    if (!VIntensitySphere)
        return;
    int maxcolor = VColor;
    int mincolor = maxcolor - maxcolor % VColorSpan;
    int colors = maxcolor - mincolor;
    for (int k = 4; k < SPHEREVALUES; ++k) {
        int i = VIntensitySphere[k];
        VSphere[k] = i > 100 ? 0 : static_cast<unsigned char>(mincolor + i * colors / 100);
    }
    PutScaledImage(left, top, right, bottom, VSphere);
}

void DefineLightAngle(int lightx, int lighty, int lightz)
{
    Light[0] = float(lightx);
    Light[1] = float(lighty);
    Light[2] = float(lightz);
    Normalize(Light);
}

void Normalize(float vector[3])
{
    float length = std::sqrt(vector[1] * vector[1] + vector[0] * vector[0] + vector[2] * vector[2]);
    if (length != 0) {
        vector[0] /= length;
        vector[1] /= length;
        vector[2] /= length;
    }
}

// ---- Face sprites ------------------------------------------------------------

void MakeSmiles()
{
    int page = GetVideoPage();
    SetVideoPage(1);
    if (SmilesMade == 1)
        FreeSmiles();
    SmilesMade = 1;
    smile = CreateSmile();
    outsmile = CreateKnockedOutSmile();
    surprisedsmile = CreateSurprisedSmile();
    SetVideoPage(page);
}

Image CreateSmile()
{
    DrawFaceSphere(2, 2);
    FillCircle(50, 55, 75, 90);
    FillCircle(125, 55, 150, 90);
    DrawCrescentMouth();
    return CaptureFace();
}

Image CreateKnockedOutSmile()
{
    DrawFaceSphere(1, 1);
    FillCircle(35, 70, 80, 80);
    FillCircle(120, 70, 165, 80);
    DrawWavyMouth();
    return CaptureFace();
}

Image CreateSurprisedSmile()
{
    DrawFaceSphere(3, 2);
    FillCircle(45, 50, 75, 90);
    FillCircle(125, 50, 155, 90);
    FillCircle(75, 110, 125, 160);
    return CaptureFace();
}

void FreeSmiles()
{
    FreeImage(smile);
    FreeImage(outsmile);
    FreeImage(surprisedsmile);
    smile = outsmile = surprisedsmile = nullptr;
    SmilesMade = 0;
}

// ---- Intro and dimming ---------------------------------------------------------

void Intro()
{
    char *text;
    if (ReadDataText("intro.dat", &text) != DATA_OK)
        return;
    Image picture = AllocImageSpace(INTROSIZE, INTROSIZE);
    int values = ParseBytes(text, picture, INTROVALUES);
    std::free(text);
    // The picture is drawn at the size its header gives: only ours will do.
    if (values < INTROVALUES || picture[0] != 0 || picture[1] != INTROSIZE || picture[2] != 0 ||
        picture[3] != INTROSIZE) {
        FreeImage(picture);
        return;
    }
    FreeImage(IntroData);
    IntroData = picture;

    PutImage(40, 5, IntroData);
    SetColor(1, 100);
    SetTextSize(8);
    PutText(0, 60, "Zandor                Productions Presents");
    PutText(108, 160, "Pimbly");
    SetColor(3, 100);
    SetTextSize(5);
    SlowPutText(60, 190, "Press any key to continue", 10);
    WaitKey();
}

void FadeScreen()
{
    int page = GetVideoPage();
    if (page == 0)
        SaveScreen();
    for (int i = 0; i < SCREENBYTES; ++i) {
        int v = VBufferPage[i];
        int f = v - v % VColorSpan;
        VBufferPage[i] = static_cast<uint8_t>((v + f) / 2);
    }
    if (page == 0)
        ShowBuffer();
}
