// test_faces.cpp — the shaded sphere, the face sprites, the intro and the dimming.
#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board.h"
#include "graphics.h"
#include "keyboard.h"
#include "platform/platform.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

constexpr int MAPBYTES = 201 * 201 + 4;

using support::ScratchDir;
using support::WaitStatusOf;

class Faces : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        PlatformOptions options;
        options.headless = true;
        ASSERT_EQ(I_Init(options), 0);
        ASSERT_EQ(chdir(PIMBLY_SOURCE_DIR "/data"), 0);
        boardsize = 5;
        ASSERT_EQ(InitGraphics(), 1);
    }

    void SetUp() override
    {
        ASSERT_NE(VIntensitySphere, nullptr);
        savedMap.assign(VIntensitySphere, VIntensitySphere + MAPBYTES);
        ResetClipRect();
    }
    void TearDown() override
    {
        std::memcpy(VIntensitySphere, savedMap.data(), MAPBYTES);
        boardsize = 5;
        SetVideoPage(0);
    }

    // Every point of the sphere at one brightness, so that the features
    // stand out against a single index.
    static void FlatSphere(int intensity)
    {
        for (int k = 4; k < MAPBYTES; ++k)
            if (VIntensitySphere[k] <= 100)
                VIntensitySphere[k] = static_cast<unsigned char>(intensity);
    }

    static int BufferAt(int x, int y) { return VBufferPage[y * 320 + x]; }

    // Columns of row y (10..190) of the buffer holding the index.
    static std::vector<int> Columns(int y, int index)
    {
        std::vector<int> found;
        for (int x = 10; x <= 190; ++x)
            if (BufferAt(x, y) == index)
                found.push_back(x);
        return found;
    }

    std::vector<unsigned char> savedMap;
};

// ---- Sphere -----------------------------------------------------------------

TEST_F(Faces, NormalizeAndLight)
{
    EXPECT_NEAR(Light[0], -0.1255f, 1e-4f);
    EXPECT_NEAR(Light[1], -0.3137f, 1e-4f);
    EXPECT_NEAR(Light[2], 0.9412f, 1e-4f);
    float zero[3] = {0, 0, 0};
    Normalize(zero);
    EXPECT_EQ(zero[0], 0.0f);
    EXPECT_EQ(zero[1], 0.0f);
    EXPECT_EQ(zero[2], 0.0f);
    float v[3] = {3, 0, -4};
    Normalize(v);
    EXPECT_FLOAT_EQ(v[0], 0.6f);
    EXPECT_FLOAT_EQ(v[2], -0.8f);
}

// What Sphere makes of one map value in the span of index maxcolor.
int Shade(int intensity, int maxcolor)
{
    int mincolor = maxcolor - maxcolor % 64;
    return intensity > 100 ? 0 : mincolor + intensity * (maxcolor - mincolor) / 100;
}

TEST_F(Faces, SphereUnscaledAndReduced)
{
    // Every value 0..102 many times over, 101 and 102 being off the sphere.
    for (int k = 4; k < MAPBYTES; ++k)
        VIntensitySphere[k] = static_cast<unsigned char>((k * 7) % 103);
    auto map = [](int c, int r) { return int(VIntensitySphere[4 + r * 201 + c]); };
    SetVideoPage(1);

    SetColor(1, 100);  // index 127
    std::memset(VBufferPage, 77, SCREENBYTES);
    Sphere(0, 0, 200, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x <= 200; ++x)
            ASSERT_EQ(BufferAt(x, y), Shade(map(x, y), 127)) << x << "," << y;
    EXPECT_EQ(BufferAt(201, 0), 77);
    EXPECT_EQ(Shade(100, 127), 127);  // full brightness is the colour itself
    EXPECT_EQ(Shade(101, 127), 0);

    SetColor(3, 50);  // index 223, halfway up the grey span
    std::memset(VBufferPage, 77, SCREENBYTES);
    Sphere(10, 10, 190, 190);
    for (int r = 0; r < 181; ++r)
        for (int c = 0; c < 181; ++c)
            ASSERT_EQ(BufferAt(10 + c, 10 + r), Shade(map(c * 201 / 181, r * 201 / 181), 223))
                << c << "," << r;
    for (int i = 9; i <= 191; ++i) {
        EXPECT_EQ(BufferAt(9, i), 77);
        EXPECT_EQ(BufferAt(191, i), 77);
        EXPECT_EQ(BufferAt(i, 9), 77);
        EXPECT_EQ(BufferAt(i, 191), 77);
    }
}

TEST_F(Faces, SphereInFirstShadeIsOneColour)
{
    SetVideoPage(1);
    ClearScreen();
    SetColor(2, 0);  // index 128, the first of the yellow span
    Sphere(0, 0, 200, 200);
    std::set<int> seen(VBufferPage, VBufferPage + 320 * 200);
    seen.erase(0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(*seen.begin(), 128);
}

// ---- Face sprites -------------------------------------------------------------

int ImageWidth(Image image) { return image[0] * 256 + image[1]; }
int ImageHeight(Image image) { return image[2] * 256 + image[3]; }
int ImagePixel(Image image, int x, int y) { return image[4 + y * ImageWidth(image) + x]; }

TEST_F(Faces, SpriteSizesFollowTheBoard)
{
    struct Case {
        int board, width, height;
    };
    for (Case c : {Case{3, 66, 66}, Case{4, 50, 50}, Case{5, 40, 40}, Case{1, 200, 190}}) {
        SCOPED_TRACE(c.board);
        boardsize = uint16_t(c.board);
        SetVideoPage(c.board % 2);  // either page is current again afterwards
        MakeSmiles();
        EXPECT_EQ(GetVideoPage(), c.board % 2);
        EXPECT_EQ(SmilesMade, 1);
        struct Face {
            Image image;
            int span;
        };
        for (Face f : {Face{smile, 2}, Face{outsmile, 1}, Face{surprisedsmile, 3}}) {
            EXPECT_EQ(ImageWidth(f.image), c.width);
            EXPECT_EQ(ImageHeight(f.image), c.height);
            EXPECT_EQ(ImagePixel(f.image, 0, 0), 0);  // off the sphere
            // Between the eyes and the mouth: the sphere in the face's colour.
            int middle = ImagePixel(f.image, c.width / 2, c.width / 2);
            EXPECT_EQ(middle / 64, f.span);
        }
    }
}

TEST_F(Faces, CrescentMouthRows)
{
    FlatSphere(100);  // the sphere all index 191, the features 128
    SetVideoPage(1);
    Image face = CreateSmile();  // the 40-pixel copy covers rows 10..49 only
    FreeImage(face);
    EXPECT_EQ(Columns(110, 128), std::vector<int>{});
    EXPECT_EQ(Columns(111, 128), (std::vector<int>{31, 32, 167, 168}));
    std::vector<int> row145;
    for (int x = 51; x <= 148; ++x)
        row145.push_back(x);
    EXPECT_EQ(Columns(145, 128), row145);
    EXPECT_EQ(Columns(165, 128), std::vector<int>{100});
    EXPECT_EQ(Columns(166, 128), std::vector<int>{});
}

TEST_F(Faces, WavyMouthFollowsTheCosine)
{
    FlatSphere(100);  // the sphere all index 127, the features 64
    SetVideoPage(1);
    Image face = CreateKnockedOutSmile();
    FreeImage(face);
    // The mouth: feature pixels below the slit eyes (rows 70..80).
    int left = 999, right = -1;
    for (int x = 10; x <= 190; ++x) {
        int top = -1, bottom = -1;
        for (int y = 100; y <= 170; ++y)
            if (BufferAt(x, y) == 64) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        if (top < 0)
            continue;
        left = std::min(left, x);
        right = std::max(right, x);
        if (x < 32 || x > 168)
            continue;
        const double pi = 3.14159265358979323846;
        auto edge = [&](int column, int base) {
            return int(12 * std::cos((column - 30) / 140.0 * 5 * pi + pi / 2) + base);
        };
        EXPECT_NEAR(top, edge(x, 130), 1) << "column " << x;
        EXPECT_NEAR(bottom, edge(x - 1, 142), 1) << "column " << x;
    }
    // From (30, 130) on the left to (170, 140) on the right.
    EXPECT_EQ(left, 30);
    EXPECT_GE(right, 169);
    EXPECT_LE(right, 170);
    EXPECT_EQ(BufferAt(44, 117), 127);
    EXPECT_EQ(BufferAt(44, 118), 64);  // the first dip
}

// ---- Dimming --------------------------------------------------------------------

void FillPattern(uint8_t *page)
{
    for (int i = 0; i < SCREENBYTES; ++i)
        page[i] = uint8_t(i * 13);
}

int Dimmed(int v, int times)
{
    for (int t = 0; t < times; ++t)
        v = v / 64 * 64 + v % 64 / 2;
    return v;
}

TEST_F(Faces, FadeScreenOnTheBuffer)
{
    std::memset(VScreenPage, 200, SCREENBYTES);
    FillPattern(VBufferPage);
    SetVideoPage(1);
    FadeScreen();
    for (int i = 0; i < SCREENBYTES; ++i) {
        ASSERT_EQ(VBufferPage[i], Dimmed(uint8_t(i * 13), 1)) << i;
        ASSERT_EQ(VScreenPage[i], 200) << i;
    }
    EXPECT_EQ(Dimmed(64 + 1, 1), 64);
    EXPECT_EQ(Dimmed(192 + 63, 1), 192 + 31);
}

TEST_F(Faces, FadeScreenOnTheScreenTwice)
{
    FillPattern(VScreenPage);
    std::memset(VBufferPage, 5, SCREENBYTES);
    SetVideoPage(0);
    FadeScreen();
    FadeScreen();
    EXPECT_EQ(GetVideoPage(), 0);
    for (int i = 0; i < SCREENBYTES; ++i) {
        ASSERT_EQ(VScreenPage[i], Dimmed(uint8_t(i * 13), 2)) << i;
        ASSERT_EQ(VBufferPage[i], VScreenPage[i]) << i;
    }
    EXPECT_EQ(Dimmed(63, 2), 63 / 2 / 2);
}

// ---- Loading sphere.dat ---------------------------------------------------------

std::string SphereText(const std::vector<int> &values, const char *separator)
{
    std::string text;
    for (int v : values)
        text += std::to_string(v) + separator;
    return text;
}

std::vector<int> SomeMap()
{
    std::vector<int> values = {0, 201, 0, 201};
    for (int k = 4; k < MAPBYTES; ++k)
        values.push_back(k % 255);
    return values;
}

// Loads sphere.dat from dir in a child; the child ends with 0 when the map
// was taken. When it ends the program instead, the shutdown reports what the
// screen showed and how long it took.
struct LoadResult {
    int status;
    bool messageShown;
    long ms;
};

int pipeOut = -1;
int messageLines = 4;  // the missing-file message; the memory one has 9
int messageX = 32;

void ReportScreen()
{
    // The message's text, in colour 2 at 100 (index 191), on each of its
    // lines, 10 pixels apart from y = 50.
    bool shown = true;
    for (int line = 0; line < messageLines; ++line) {
        int lit = 0;
        for (int y = 50 + 10 * line; y < 58 + 10 * line; ++y)
            for (int x = messageX; x < 320; ++x)
                lit += I_Screen[y * 320 + x] == 191;
        shown = shown && lit > 10;
    }
    for (int x = 0; x < messageX; ++x)
        shown = shown && I_Screen[54 * 320 + x] == 0;
    long report[2] = {shown, I_Clock()};
    ssize_t n = write(pipeOut, report, sizeof report);
    (void)n;
}

LoadResult LoadSphereWaitStatusOf(const ScratchDir &dir, const std::function<void()> &before = [] {})
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    long start = I_Clock();
    int status = WaitStatusOf([&] {
        close(fds[0]);
        pipeOut = fds[1];
        if (chdir(dir.path.c_str()) != 0)
            _exit(9);
        std::memset(I_Screen, 0, SCREENBYTES);
        I_SetShutdownHandler(ReportScreen);
        before();
        InitIntensitySphere();
        _exit(0);
    });
    close(fds[1]);
    long report[2] = {0, 0};
    ssize_t got = read(fds[0], report, sizeof report);
    close(fds[0]);
    return {status, got == sizeof report && report[0] != 0, report[1] - start};
}

TEST_F(Faces, UnloadableSphereEndsWithTheMissingFileMessage)
{
    std::vector<int> shortmap = SomeMap();
    shortmap.pop_back();
    std::vector<int> toobig = SomeMap();
    toobig[5000] = 256;
    std::string garbled = SphereText(SomeMap(), " ");
    garbled.replace(garbled.find(" 17 ", 30000), 4, " 1x ");
    struct Case {
        const char *name;
        std::string content;  // "-": no file at all
    } cases[] = {
        {"missing", "-"},
        {"empty", ""},
        {"one value short", SphereText(shortmap, " ")},
        {"value above 255", SphereText(toobig, " ")},
        {"not a number", garbled},
        {"negative", "-1 " + SphereText(SomeMap(), " ")},
    };
    // Typing the four lines (124 letters) at 30 ms a letter, then 2 seconds,
    // read off a clock that ticks every 55 ms.
    const long letters = 27 + 33 + 32 + 32;
    const long tick = 55;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (c.content != "-")
            dir.Write("sphere.dat", c.content);
        LoadResult result = LoadSphereWaitStatusOf(dir);
        ASSERT_TRUE(WIFEXITED(result.status));
        EXPECT_EQ(WEXITSTATUS(result.status), 1);
        EXPECT_TRUE(result.messageShown);
        EXPECT_GE(result.ms, letters * 30 + 2000 - tick);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(Faces, SphereTooBigForMemoryEndsWithTheMemoryMessage)
{
    // A sparse file of the largest size still read (4 MiB), under an
    // address-space limit that leaves no room for it.
    ScratchDir dir;
    dir.Write("sphere.dat", "");
    ASSERT_EQ(truncate((dir.path / "sphere.dat").c_str(), 4L << 20), 0);
    LoadResult result = LoadSphereWaitStatusOf(dir, [] {
        messageLines = 9;
        messageX = 40;
        long pages = 0;
        std::FILE *statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1)
            _exit(8);
        std::fclose(statm);
        rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (1L << 20);
        rlimit limit{room, room};
        setrlimit(RLIMIT_AS, &limit);
    });
    ASSERT_TRUE(WIFEXITED(result.status));
    EXPECT_EQ(WEXITSTATUS(result.status), 1);
    EXPECT_TRUE(result.messageShown);
    EXPECT_GE(result.ms, 5000);  // the 5-second wait, after the typing
}
#endif

TEST_F(Faces, SphereFileReadAsPlainNumbers)
{
    // CR/LF ends, doubled separators and a Ctrl-Z after the data: the values
    // are read as they stand, each exactly once.
    std::vector<int> values = SomeMap();
    std::string text = SphereText(values, " \r\n ") + "\x1a" + "99 99 junk";
    ScratchDir dir;
    dir.Write("sphere.dat", text);
    int status = WaitStatusOf([&] {
        if (chdir(dir.path.c_str()) != 0)
            _exit(9);
        InitIntensitySphere();
        for (int k = 0; k < MAPBYTES; ++k)
            if (VIntensitySphere[k] != values[k])
                _exit(3);
        const unsigned char header[4] = {0, 201, 0, 201};
        _exit(std::memcmp(VSphere, header, 4) == 0 ? 0 : 4);
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- Intro ------------------------------------------------------------------------

std::string IntroText(int width, int height, int pixels)
{
    std::string text = "0 " + std::to_string(width) + " 0 " + std::to_string(height) + " ";
    for (int k = 0; k < pixels; ++k)
        text += std::to_string(k % 64) + (k % 141 == 140 ? " \r\n" : " ");
    return text;
}

// Runs Intro in a child with the screen cleared; ends 0 when the screen is
// still blank afterwards. A child that waits for a key is killed by the alarm.
int IntroLeavesScreenBlank(const ScratchDir &dir)
{
    return WaitStatusOf([&] {
        if (chdir(dir.path.c_str()) != 0)
            _exit(9);
        SetVideoPage(0);
        std::memset(I_Screen, 0, SCREENBYTES);
        Intro();
        for (int i = 0; i < SCREENBYTES; ++i)
            if (I_Screen[i] != 0)
                _exit(3);
        _exit(0);
    });
}

TEST_F(Faces, BadIntroIsSkipped)
{
    std::string good = IntroText(141, 141, 141 * 141);
    std::string garbled = good;
    garbled.replace(garbled.find(" 17 ", 5000), 4, " 1.7 ");
    struct Case {
        const char *name;
        std::string content;
    } cases[] = {
        {"missing", "-"},
        {"short", IntroText(141, 141, 141 * 141 - 1)},
        {"not a number", garbled},
        {"value above 255", "0 141 0 141 300 " + good.substr(12)},
        {"narrower header", IntroText(140, 141, 141 * 141)},
        {"wide header", "1 141 0 141 " + good.substr(12)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        if (c.content != "-")
            dir.Write("intro.dat", c.content);
        int status = IntroLeavesScreenBlank(dir);
        ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST_F(Faces, IntroShowsThePictureAndWaitsForAKey)
{
    ScratchDir dir;
    dir.Write("intro.dat", IntroText(141, 141, 141 * 141));
    dir.Write("keys.txt", "wait 3000\nkey Space tap\nwait 1000\n");
    int status = WaitStatusOf([&] {
        if (chdir(dir.path.c_str()) != 0)
            _exit(9);
        PlatformOptions options;
        options.headless = true;
        options.script = "keys.txt";
        if (I_Init(options) != 0)
            _exit(8);
        InitKeyboard();
        SetVideoPage(0);
        std::memset(I_Screen, 0, SCREENBYTES);
        long start = I_Clock();
        Intro();
        long waited = I_Clock() - start;
        KillKeyboard();
        // Picture rows at (40, 5), with its top rows clear of the text.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 141; ++x)
                if (I_Screen[(5 + y) * 320 + 40 + x] != (y * 141 + x) % 64)
                    _exit(3);
        int title = 0, prompt = 0;
        for (int x = 0; x < 320; ++x) {
            for (int y = 160; y < 168; ++y)
                title += I_Screen[y * 320 + x] == 127;  // green "Pimbly"
            for (int y = 190; y < 200; ++y)
                prompt += I_Screen[y * 320 + x] == 255;  // white prompt
        }
        if (title == 0 || prompt == 0)
            _exit(4);
        _exit(waited >= 3000 - 55 ? 0 : 5);  // the key comes at 3 s, on a 55 ms clock
    });
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
