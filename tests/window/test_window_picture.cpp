// test_window_picture.cpp — the window's picture: sharp rows of one
// height on either drawing path, and, as the X server has it (on a private
// Xvfb), F9's three modes and their sizes, full screen filling the height,
// and the pointer following the picture there; and on four screens, with
// and without a window manager, the whole picture where each mode puts it,
// in the window and in full screen, and the window whole again after F11.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef PIMBLY_HAVE_X11
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/testhooks.h"
#include "support/picture_rows.h"
#include "support/xvfb.h"

namespace {

SDL_Window *Window() { return SDL_GetWindowFromID(1) ? SDL_GetWindowFromID(1) : SDL_GetKeyboardFocus(); }

void PushKey(SDL_Scancode sc, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = SDL_GetWindowID(Window());
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&e);
}

void Press(SDL_Scancode sc)
{
    PushKey(sc, true);
    PushKey(sc, false);
    I_Pump();
}

// Settles the window at w x h (0: as it is) and lets the pump show the page.
void Show(int w, int h)
{
    if (w > 0)
        SDL_SetWindowSize(Window(), w, h);
    for (int i = 0; i < 6; ++i)
        I_Delay(20);
}

const uint32_t RED = 0xFF0000u, BLUE = 0x0000FFu;

// Game rows alternately red and blue.
void DrawStripes()
{
    I_SetPaletteEntry(1, 63, 0, 0);
    I_SetPaletteEntry(2, 0, 0, 63);
    for (int y = 0; y < SCREENHEIGHT; ++y)
        for (int x = 0; x < SCREENWIDTH; ++x)
            I_Screen[y * SCREENWIDTH + x] = uint8_t(y % 2 ? 2 : 1);
}

// Column x of the window's own surface, which both the window's scaler and
// SDL's software renderer draw into (SDL's dummy driver shows nothing else).
std::vector<uint32_t> SurfaceColumn(int x)
{
    std::vector<uint32_t> line;
    SDL_Surface *s = SDL_GetWindowSurface(Window());
    if (!s)
        return line;
    SDL_LockSurface(s);
    for (int y = 0; y < s->h; ++y) {
        uint32_t p = *reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(s->pixels) + y * s->pitch + 4 * x);
        uint8_t r, g, b;
        SDL_GetRGB(p, s->format, &r, &g, &b);
        line.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
    }
    SDL_UnlockSurface(s);
    return line;
}

// Sharp on either path: the window's own scaler, and SDL's renderer (when
// one is asked for by name) in two steps, nearest-neighbour to a whole
// scale and then linear. Its linear step blends a little more widely, so
// its rows come out within a tenth of a pixel of 3.6; ours exactly.
TEST(WindowPicture, SharpRowsAreEvenOnEitherPath)
{
    struct Path {
        const char *renderer;
        double tolerance;
        int longestBlend;
    };
    for (Path p : {Path{"", 0.03, 1}, Path{"software", 0.12, 2}}) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (*p.renderer)
            setenv("SDL_RENDER_DRIVER", p.renderer, 1);
        else
            unsetenv("SDL_RENDER_DRIVER");
        ASSERT_EQ(I_Init(PlatformOptions{}), 0);
        ASSERT_NE(I_SetVideoMode(0x13), 0);
        DrawStripes();
        Show(960, 720);
        std::string path = *p.renderer ? p.renderer : "surface";
        Stripes r = MeasureStripes(SurfaceColumn(300));
        EXPECT_TRUE(r.onlyTheTwo) << path;
        EXPECT_EQ(CheckLengths(r, SCREENHEIGHT, 3.6, p.tolerance), "") << path;
        EXPECT_LE(r.longestBlend, p.longestBlend) << path;
        Press(SDL_SCANCODE_F9);  // 4:3 nearest
        Show(0, 0);
        r = MeasureStripes(SurfaceColumn(300));
        EXPECT_EQ(r.blended, 0) << path;
        EXPECT_NE(CheckLengths(r, SCREENHEIGHT, 3.6, 0.5), "") << path << ": nearest rows are 3 or 4 tall";
        EXPECT_EQ(CheckLengths(r, SCREENHEIGHT, 3.5, 0.5), "") << path;
        I_SetVideoMode(3);
    }
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
}

#ifdef PIMBLY_HAVE_X11
// What went wrong in a session (it runs in a child and says so on stderr
// at once, so that a session that runs out of time still shows it).
std::string failed;
void Check(bool ok, const std::string &what)
{
    if (!ok) {
        failed += what + "; ";
        std::fputs((what + "; ").c_str(), stderr);
    }
}

[[noreturn]] void EndSession()
{
    I_SetVideoMode(3);
    // _exit: the X client libraries keep allocations for the life of a
    // process, which the leak checker would lay at our door.
    _exit(failed.empty() ? 0 : 1);
}

struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;  // 0xRRGGBB
    uint32_t At(int x, int y) const { return px[std::size_t(y) * std::size_t(w) + std::size_t(x)]; }
    std::vector<uint32_t> Column(int x, int top, int height) const
    {
        std::vector<uint32_t> line;
        for (int y = top; y < top + height; ++y)
            line.push_back(At(x, y));
        return line;
    }
    std::vector<uint32_t> Row(int y, int left, int width) const
    {
        auto from = px.begin() + std::ptrdiff_t(y) * w + left;
        return std::vector<uint32_t>(from, from + width);
    }
};

Display *XDisplayOf(SDL_Window *w, ::Window *xw)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    *xw = info.info.x11.window;
    return info.info.x11.display;
}

// The window's pixels as the X server holds them.
Shot Grab()
{
    Shot s;
    ::Window xw;
    Display *d = XDisplayOf(Window(), &xw);
    if (!d)
        return s;
    XSync(d, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, xw, &a))
        return s;
    XImage *img = XGetImage(d, xw, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img)
        return s;
    s.w = a.width;
    s.h = a.height;
    s.px.resize(std::size_t(s.w) * std::size_t(s.h));
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x)
            s.px[std::size_t(y) * std::size_t(s.w) + std::size_t(x)] = uint32_t(XGetPixel(img, x, y)) & 0xFFFFFFu;
    XDestroyImage(img);
    return s;
}

bool Sizes(int w, int h)
{
    int ww, wh;
    SDL_GetWindowSize(Window(), &ww, &wh);
    return ww == w && wh == h;
}

// In a session's child; each opening has 2 minutes to finish its checks.
bool Opened(const std::string &display, const PlatformOptions &opts)
{
    ChildDeadline(120);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("WAYLAND_DISPLAY");
    I_Init(opts);
    if (!I_SetVideoMode(0x13)) {
        std::fputs("no window on Xvfb\n", stderr);
        return false;
    }
    return true;
}

// ---- Every screen -------------------------------------------------------

struct Place {
    int x, y, w, h;
    bool operator==(const Place &) const = default;
};
std::string Said(const Place &p)
{
    return std::to_string(p.w) + "x" + std::to_string(p.h) + " at " + std::to_string(p.x) + "," + std::to_string(p.y);
}

// Full screen on each screen: where 4:3 (both modes) and square pixels put
// the picture, centred: 4:3 fills the height or the width, square pixels
// take the largest whole multiple of 320x200 that fits.
struct Screen {
    int w, h;
    Place fourThree, square;
};
const Screen SCREENS[] = {
    {1920, 1080, {240, 0, 1440, 1080}, {160, 40, 1600, 1000}},
    {1366, 768, {171, 0, 1024, 768}, {203, 84, 960, 600}},
    {1280, 1024, {0, 32, 1280, 960}, {0, 112, 1280, 800}},
    {3840, 2160, {480, 0, 2880, 2160}, {320, 80, 3200, 2000}},
};

// The edges of page 0 each in a colour of their own: the left column red,
// the right one (the panel's edge) green, the top row blue, the bottom row
// yellow, the rest magenta; the corners go with their columns.
const uint32_t LEFT = 0xFF0000u, RIGHT = 0x00FF00u, TOP = 0x0000FFu, BOTTOM = 0xFFFF00u;
constexpr int UNUSED = 200;  // a palette entry the pattern leaves alone

void DrawEdges()
{
    I_SetPaletteEntry(1, 63, 0, 0);
    I_SetPaletteEntry(2, 0, 63, 0);
    I_SetPaletteEntry(3, 0, 0, 63);
    I_SetPaletteEntry(4, 63, 63, 0);
    I_SetPaletteEntry(5, 63, 0, 63);
    for (int y = 0; y < SCREENHEIGHT; ++y)
        for (int x = 0; x < SCREENWIDTH; ++x)
            I_Screen[y * SCREENWIDTH + x] = uint8_t(x == 0                  ? 1
                                                    : x == SCREENWIDTH - 1  ? 2
                                                    : y == 0                ? 3
                                                    : y == SCREENHEIGHT - 1 ? 4
                                                                            : 5);
}

// w x h pixels of the screen from (x, y), as the X server shows them.
std::vector<uint32_t> ScreenPixels(int x, int y, int w, int h)
{
    std::vector<uint32_t> px;
    ::Window xw;
    Display *d = XDisplayOf(Window(), &xw);
    if (!d)
        return px;
    XSync(d, False);
    XImage *img = XGetImage(d, DefaultRootWindow(d), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img)
        return px;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            px.push_back(uint32_t(XGetPixel(img, i, j)) & 0xFFFFFFu);
    XDestroyImage(img);
    return px;
}

// The window's inside on the screen, as the X server has it.
Place WindowPlace()
{
    Place p{0, 0, 0, 0};
    ::Window xw, child;
    Display *d = XDisplayOf(Window(), &xw);
    XWindowAttributes a;
    if (!d || !XGetWindowAttributes(d, xw, &a))
        return p;
    XTranslateCoordinates(d, xw, DefaultRootWindow(d), 0, 0, &p.x, &p.y, &child);
    p.w = a.width;
    p.h = a.height;
    return p;
}

// SDL's idea of the window's size is the X server's.
bool SizeAgrees()
{
    int w, h;
    SDL_GetWindowSize(Window(), &w, &h);
    Place p = WindowPlace();
    return p.w == w && p.h == h;
}

// Pumps until `ready` holds, then until page 0 has been presented whole
// after that (a palette change redraws it all); false after 10 s.
bool Settle(const std::function<bool()> &ready)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        I_Delay(10);
        if (!ready())
            continue;
        static int flip = 0;
        flip ^= 1;
        I_SetPaletteEntry(UNUSED, flip, 0, 0);
        long before = Sdl_PresentCount();
        while (Sdl_PresentCount() == before && std::chrono::steady_clock::now() < until)
            I_Delay(10);
        if (Sdl_PresentCount() == before)  // where a session's time goes
            std::fputs("(settled, but nothing presented in 10 s) ", stderr);
        return ready();
    }
    return false;
}

// The picture on the screen: its edges along the row and the column
// through (cx, cy), and its corners in their colours.
Place Picture(const Screen &s, int cx, int cy, bool *corners)
{
    std::vector<uint32_t> row = ScreenPixels(0, cy, s.w, 1), column = ScreenPixels(cx, 0, 1, s.h);
    Place p{-1, -1, 0, 0};
    int right = -1, bottom = -1;
    for (int x = 0; x < int(row.size()); ++x) {
        if (row[std::size_t(x)] == LEFT && p.x < 0)
            p.x = x;
        if (row[std::size_t(x)] == RIGHT)
            right = x;
    }
    for (int y = 0; y < int(column.size()); ++y) {
        if (column[std::size_t(y)] == TOP && p.y < 0)
            p.y = y;
        if (column[std::size_t(y)] == BOTTOM)
            bottom = y;
    }
    p.w = right - p.x + 1;
    p.h = bottom - p.y + 1;
    *corners = false;
    if (p.x >= 0 && p.y >= 0 && right >= p.x && bottom >= p.y) {
        auto at = [](int x, int y) { return ScreenPixels(x, y, 1, 1).at(0); };
        *corners = at(p.x, p.y) == LEFT && at(right, p.y) == RIGHT && at(p.x, bottom) == LEFT
                   && at(right, bottom) == RIGHT;
    }
    return p;
}

std::string ModeName(int presses)
{
    const char *names[] = {"4:3 sharp", "4:3 nearest", "square pixels"};
    return names[presses % 3];
}

// Windowed in mode `mode` (F9 presses from 4:3 sharp): the whole picture
// fills the window, which is wholly on the screen at the mode's shape.
Place CheckWindowed(const Screen &s, int mode, const std::string &when)
{
    std::string at = " (" + std::to_string(s.w) + "x" + std::to_string(s.h) + ", " + ModeName(mode) + ", " + when + ")";
    if (!Settle(SizeAgrees)) {
        Check(false, "the window settles" + at);
        EndSession();
    }
    Place win = WindowPlace();
    bool corners;
    Place pic = Picture(s, win.x + win.w / 2, win.y + win.h / 2, &corners);
    Check(win.x >= 0 && win.y >= 0 && win.x + win.w <= s.w && win.y + win.h <= s.h,
          "the window " + Said(win) + " on the screen" + at);
    bool square = mode % 3 == 2;
    Check(square ? win.w * SCREENHEIGHT == win.h * SCREENWIDTH : win.w * 3 == win.h * 4,
          "the window " + Said(win) + " of the mode's shape" + at);
    Check(pic == win && corners, "the picture " + Said(pic) + " fills the window " + Said(win) + at);
    return win;
}

// In full screen: the window covers the screen and the picture is where
// the mode says, black beside it.
void CheckFull(const Screen &s, int mode, const std::function<bool()> &settled, const std::string &when)
{
    std::string at = " (" + std::to_string(s.w) + "x" + std::to_string(s.h) + ", " + ModeName(mode) + ", " + when + ")";
    if (!Settle(settled)) {
        Check(false, "full screen settles: the window " + Said(WindowPlace()) + at);
        EndSession();
    }
    Place win = WindowPlace(), want = mode % 3 == 2 ? s.square : s.fourThree;
    Check(win == Place{0, 0, s.w, s.h}, "the window " + Said(win) + " covers the screen" + at);
    bool corners;
    Place pic = Picture(s, s.w / 2, s.h / 2, &corners);
    Check(pic == want && corners, "the picture " + Said(pic) + " where the mode puts it, " + Said(want) + at);
    std::vector<uint32_t> row = ScreenPixels(0, s.h / 2, s.w, 1);
    bool black = true;
    for (int x = 0; x < int(row.size()); ++x)
        if (x < want.x || x >= want.x + want.w)
            black = black && row[std::size_t(x)] == 0;
    Check(black, "black beside the picture" + at);
}

void PressF9(int *mode)
{
    Press(SDL_SCANCODE_F9);
    ++*mode;
}

bool CoversTheScreen(const Screen &s) { return SizeAgrees() && WindowPlace() == Place{0, 0, s.w, s.h}; }

// At 960x720 (3 window pixels a game pixel across, 3.6 down).
[[noreturn]] void ModesSession(const std::string &display)
{
    if (!Opened(display, PlatformOptions{}))
        _exit(1);
    DrawStripes();
    Show(960, 720);
    Shot s = Grab();
    Check(s.w == 960 && s.h == 720, "window 960x720 on the server");
    Check(!std::strcmp(SDL_GetWindowTitle(Window()), "Pimbly"), "sharp is the usual title");
    for (int x : {0, 481, 959}) {
        Stripes r = MeasureStripes(s.Column(x, 0, 720));
        std::string at = " (sharp, column " + std::to_string(x) + ")";
        Check(r.onlyTheTwo, "only red, blue and mixes of them" + at);
        std::string bad = CheckLengths(r, SCREENHEIGHT, 3.6, 0.03);
        Check(bad.empty(), "every row 3.6 pixels tall: " + bad + at);
        Check(r.longestBlend == 1, "one blended pixel where two rows meet" + at);
        Check(r.blended > 100 && r.blended < 200, "blends at the rows' edges" + at);
        for (int y = 0; y < 720; ++y)
            if (s.At(x, y) != s.At(0, y)) {
                Check(false, "every column the same" + at);
                break;
            }
    }

    Press(SDL_SCANCODE_F9);  // 4:3 nearest
    Show(0, 0);
    s = Grab();
    Check(s.w == 960 && s.h == 720, "4:3 nearest keeps 960x720");
    Check(!std::strcmp(SDL_GetWindowTitle(Window()), "Pimbly - 4:3 nearest"), "the title names nearest");
    Stripes r = MeasureStripes(s.Column(100, 0, 720));
    Check(r.blended == 0 && r.onlyTheTwo, "nearest blends nothing");
    int threes = 0, fours = 0;
    for (double h : r.lengths) {
        threes += h == 3;
        fours += h == 4;
    }
    Check(threes == 80 && fours == 120, "nearest rows 3 and 4 pixels tall: " + std::to_string(threes) + " and "
                                            + std::to_string(fours));

    Press(SDL_SCANCODE_F9);  // square pixels: the same width at 320:200
    Show(0, 0);
    s = Grab();
    Check(Sizes(960, 600) && s.w == 960 && s.h == 600, "square pixels at 960x600");
    Check(!std::strcmp(SDL_GetWindowTitle(Window()), "Pimbly - square pixels"), "the title names square pixels");
    r = MeasureStripes(s.Column(100, 0, 600));
    Check(CheckLengths(r, SCREENHEIGHT, 3, 0).empty() && r.blended == 0, "square rows 3 pixels tall");

    Press(SDL_SCANCODE_F9);  // back to 4:3 sharp, at the size from before
    Show(0, 0);
    s = Grab();
    Check(Sizes(960, 720) && s.w == 960 && s.h == 720, "4:3 sharp back at 960x720");
    Check(!std::strcmp(SDL_GetWindowTitle(Window()), "Pimbly"), "title back");
    Check(CheckLengths(MeasureStripes(s.Column(7, 0, 720)), SCREENHEIGHT, 3.6, 0.03).empty(), "sharp again");
    EndSession();
}

// Full screen on a 1920x1080 screen: 1440x1080 in the middle, black beside
// it, rows 5.4 pixels tall, columns 4.5 wide, and the pointer follows.
[[noreturn]] void FullScreenSession(const std::string &display)
{
    PlatformOptions opts;
    opts.scale = Scale::Nearest;  // --scale: the mode at start
    if (!Opened(display, opts))
        _exit(1);
    Check(!std::strcmp(SDL_GetWindowTitle(Window()), "Pimbly - 4:3 nearest"), "--scale nearest at start");
    Press(SDL_SCANCODE_F9);
    Press(SDL_SCANCODE_F9);  // square pixels, then round to 4:3 sharp
    Check(!std::strcmp(SDL_GetWindowTitle(Window()), "Pimbly"), "4:3 sharp after square pixels");
    DrawStripes();
    Press(SDL_SCANCODE_F11);  // no window manager: the window covers the screen itself
    Check(Settle([] { return CoversTheScreen(SCREENS[0]); }), "full screen");
    Shot s = Grab();
    Check(s.w == 1920 && s.h == 1080, "the window is the screen: " + std::to_string(s.w) + "x" + std::to_string(s.h));
    if (s.w == 1920 && s.h == 1080) {
        bool black = true;
        for (int y = 0; y < 1080; y += 7)
            for (int x : {0, 100, 239, 1680, 1800, 1919})
                black = black && s.At(x, y) == 0;
        Check(black, "black beside the picture");
        Check(s.At(240, 0) == RED && s.At(1679, 0) == RED && s.At(240, 1079) == BLUE && s.At(1679, 1079) == BLUE,
              "the picture from 240 to 1679, top to bottom");
        Stripes r = MeasureStripes(s.Column(960, 0, 1080));
        std::string bad = CheckLengths(r, SCREENHEIGHT, 5.4, 0.03);
        Check(r.onlyTheTwo && bad.empty() && r.longestBlend == 1, "rows 5.4 tall: " + bad);

        // Columns: game columns alternately red and blue.
        for (int y = 0; y < SCREENHEIGHT; ++y)
            for (int x = 0; x < SCREENWIDTH; ++x)
                I_Screen[y * SCREENWIDTH + x] = uint8_t(x % 2 ? 2 : 1);
        Show(0, 0);
        s = Grab();
        Stripes c = MeasureStripes(s.Row(500, 240, 1440));
        bad = CheckLengths(c, SCREENWIDTH, 4.5, 0.03);
        Check(c.onlyTheTwo && bad.empty() && c.longestBlend == 1, "columns 4.5 wide: " + bad);

    }

    // The pointer follows the cursor over the centred picture.
    int buttons, x, y, b;
    I_MouseReset(&buttons);
    struct Spot {
        int wx, wy, x, y;
    };
    for (Spot p : {Spot{240, 0, 0, 0}, Spot{1679, 1079, 319, 199}, Spot{960, 540, 160, 100}, Spot{100, 500, 0, 92}}) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(Window());
        e.motion.x = p.wx;
        e.motion.y = p.wy;
        SDL_PushEvent(&e);
        I_MouseGetPos(&x, &y, &b);
        Check(x == p.x && y == p.y, "cursor at " + std::to_string(p.wx) + "," + std::to_string(p.wy) + " is pixel "
                                        + std::to_string(x) + "," + std::to_string(y));
    }
    EndSession();
}

TEST(WindowPictureDeathTest, SharpRowsAndTheThreeModesAt960x720)
{
    if (!HaveTool("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    Xvfb x;
    ASSERT_TRUE(x.Start());
    EXPECT_EXIT(ModesSession(x.display), testing::ExitedWithCode(0), "");
}

TEST(WindowPictureDeathTest, FullScreenFillsTheHeightCentred)
{
    if (!HaveTool("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    Xvfb x;
    ASSERT_TRUE(x.Start("1920x1080x24"));
    EXPECT_EXIT(FullScreenSession(x.display), testing::ExitedWithCode(0), "");
}
// On screen `s`: a window in the three modes, full screen in the three,
// F11 back to the window it was; then started in full screen, and F11 to
// a window.
[[noreturn]] void EveryModeSession(const std::string &display, const Screen &s)
{
    if (!Opened(display, PlatformOptions{}))
        _exit(1);
    DrawEdges();
    int mode = 0;
    Place first = CheckWindowed(s, mode, "opened"), before = first;
    for (int i = 0; i < 3; ++i) {
        PressF9(&mode);
        before = CheckWindowed(s, mode, "after F9");
    }
    // A window manager may move it a pixel on the way.
    Check(before.w == first.w && before.h == first.h,
          "the window back at " + Said(first) + "'s size after F9 round: " + Said(before));
    Press(SDL_SCANCODE_F11);
    for (int i = 0; i < 4; ++i) {
        CheckFull(s, mode, [&] { return CoversTheScreen(s); }, i ? "full screen, after F9" : "F11");
        if (i < 3)
            PressF9(&mode);
    }
    Press(SDL_SCANCODE_F11);
    Place back = CheckWindowed(s, mode, "F11 back");
    Check(back == before, "F11 gives back the window " + Said(before) + ": " + Said(back));
    I_SetVideoMode(3);

    PlatformOptions full;
    full.fullscreen = true;
    if (!Opened(display, full))
        _exit(1);
    DrawEdges();
    mode = 0;
    CheckFull(s, mode, [&] { return CoversTheScreen(s); }, "--fullscreen");
    Press(SDL_SCANCODE_F11);
    CheckWindowed(s, mode, "--fullscreen, then F11");
    EndSession();
}

// A window manager that says it does full screen but does nothing: the
// picture is drawn for the window as it is.
[[noreturn]] void UnansweredFullScreenSession(const std::string &display, const Screen &s)
{
    // What a window manager says on the root window, with none behind it.
    Display *d = XOpenDisplay(display.c_str());
    if (!d)
        _exit(1);
    ::Window root = DefaultRootWindow(d);
    Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
    XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&root), 1);
    XChangeProperty(d, root, XInternAtom(d, "_NET_SUPPORTED", False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&full), 1);
    XCloseDisplay(d);
    if (!Opened(display, PlatformOptions{}))
        _exit(1);
    DrawEdges();
    Place first = CheckWindowed(s, 0, "opened");
    Press(SDL_SCANCODE_F11);
    Check(Settle([] { return (SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN) != 0; }), "asked for full screen");
    Place win = WindowPlace();
    bool corners;
    Place pic = Picture(s, win.x + win.w / 2, win.y + win.h / 2, &corners);
    Check(win == first, "nobody moved the window: " + Said(win));
    Check(pic == win && corners, "the picture " + Said(pic) + " fills the window " + Said(win) + " as it is");
    EndSession();
}

std::string ScreenArg(const Screen &s) { return std::to_string(s.w) + "x" + std::to_string(s.h) + "x24"; }

TEST(WindowPictureDeathTest, EveryModeOnFourScreensWithNoWindowManager)
{
    if (!HaveTool("Xvfb"))
        GTEST_SKIP() << "needs Xvfb (xvfb)";
    for (const Screen &s : SCREENS) {
        Xvfb x;
        ASSERT_TRUE(x.Start(ScreenArg(s).c_str()));
        EXPECT_EXIT(EveryModeSession(x.display, s), testing::ExitedWithCode(0), "") << ScreenArg(s);
    }
}

TEST(WindowPictureDeathTest, EveryModeOnFourScreensUnderAWindowManager)
{
    if (!HaveTool("Xvfb") || !HaveTool("xprop"))
        GTEST_SKIP() << "needs Xvfb (xvfb) and xprop (x11-utils)";
    if (!HaveTool("openbox"))
        GTEST_SKIP() << "needs a window manager: openbox (openbox)";
    for (const Screen &s : SCREENS) {
        Xvfb x;
        ASSERT_TRUE(x.Start(ScreenArg(s).c_str()));
        Openbox wm;
        ASSERT_TRUE(wm.Start(x)) << "openbox did not come up";
        EXPECT_EXIT(EveryModeSession(x.display, s), testing::ExitedWithCode(0), "") << ScreenArg(s);
    }
}

TEST(WindowPictureDeathTest, FullScreenNobodyGrantsIsDrawnForTheWindowAsItIs)
{
    if (!HaveTool("Xvfb"))
        GTEST_SKIP() << "needs Xvfb (xvfb)";
    const Screen &s = SCREENS[0];
    Xvfb x;
    ASSERT_TRUE(x.Start(ScreenArg(s).c_str()));
    EXPECT_EXIT(UnansweredFullScreenSession(x.display, s), testing::ExitedWithCode(0), "");
}
#else
TEST(WindowPicture, ReadBackFromTheXServerNeedsXlib) { GTEST_SKIP() << "built without Xlib (Debian package libx11-dev)"; }
#endif

}  // namespace
