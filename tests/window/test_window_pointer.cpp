// test_window_pointer.cpp — absolute pointing in a real window on a private
// Xvfb, by real X input (xdotool): once a click has taken the mouse, a warp
// of the X pointer puts the game's pointer where it points, within the
// game's ranges, while relative motion still moves it by the mouse speeds;
// a finger on the window is the pointer and does not take the mouse; and
// in the real game a warp onto a face and a click there flip that face.
// Skipped where Xvfb or xdotool is missing.
#include <SDL.h>

#include "platform/platform.h"
#include "support/game.h"
#include "support/support.h"
#include "support/xvfb.h"

using namespace support;

namespace {

SDL_Window *Window() { return SDL_GetWindowFromID(1) ? SDL_GetWindowFromID(1) : SDL_GetKeyboardFocus(); }

// What went wrong in a session (it runs in a child and says so on stderr).
std::string failed;
void Check(bool ok, const std::string &what)
{
    if (!ok)
        failed += what + "; ";
}

// Pumps until `ready` holds; false after 10 s.
bool PumpUntil(const std::function<bool()> &ready)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        I_Delay(5);
    }
    return true;
}

struct Pixel {
    int x, y;
    bool operator==(const Pixel &) const = default;
};
std::string Said(Pixel p) { return std::to_string(p.x) + "," + std::to_string(p.y); }

Pixel Pointer()
{
    Pixel p;
    int b;
    I_MouseGetPos(&p.x, &p.y, &b);
    return p;
}

// The X pointer to (x, y) of the screen, then the game's pointer until it
// is at `want` (or 10 s have gone).
Pixel Warp(const Xvfb &x, int sx, int sy, Pixel want)
{
    x.Run("xdotool mousemove " + std::to_string(sx) + " " + std::to_string(sy));
    PumpUntil([&] { return Pointer() == want; });
    return Pointer();
}

void PushFinger(Uint32 type, float fx, float fy, SDL_FingerID id)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = fx;
    e.tfinger.y = fy;
    e.tfinger.windowID = SDL_GetWindowID(Window());
    SDL_PushEvent(&e);
}

// The mouse events SDL makes up for a finger, which the window ignores.
void PushFingersMouse(Uint32 type, int wx, int wy)
{
    SDL_Event e{};
    e.type = type;
    e.button.windowID = SDL_GetWindowID(Window());
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = wx;
    e.button.y = wy;
    SDL_PushEvent(&e);
}

bool Held() { return SDL_GetRelativeMouseMode() == SDL_TRUE; }

// On 1280x1024 with no window manager the window is 1280x960 at (0, 32):
// 4 screen pixels a game pixel across, 4.8 down.
[[noreturn]] void HeldPointerSession(const Xvfb &x)
{
    OpenXvfbWindow(x.display);
    int buttons;
    I_MouseReset(&buttons);
    int ww, wh;
    SDL_GetWindowSize(Window(), &ww, &wh);
    Check(ww == 1280 && wh == 960, "window 1280x960");
    x.Run("xdotool mousemove 640 512");
    SDL_RaiseWindow(Window());
    SDL_SetWindowInputFocus(Window());
    if (!PumpUntil([] { return (SDL_GetWindowFlags(Window()) & SDL_WINDOW_INPUT_FOCUS) != 0; })) {
        std::fputs("the window did not get the focus", stderr);
        _exit(1);
    }
    Check(Pointer() == Pixel{160, 100}, "free, the pointer follows the cursor: " + Said(Pointer()));
    x.Run("xdotool click 1");
    Check(PumpUntil(Held), "a click takes the mouse");
    Check(PumpUntil([] {
              int px, py, b;
              I_MouseGetPos(&px, &py, &b);
              return b == 0;
          }),
          "the click's release");
    Check(std::string(SDL_GetWindowTitle(Window())).ends_with(" - Ctrl+F10 releases the mouse"), "the title says so");

    // Held: where the X pointer is put, mapped through the picture.
    struct Place {
        int sx, sy;
        Pixel want;
    };
    for (Place p : {Place{100, 32, {25, 0}}, Place{1279, 991, {319, 199}}, Place{2, 500, {0, 97}},
                    Place{640, 512, {160, 100}}}) {
        Pixel got = Warp(x, p.sx, p.sy, p.want);
        Check(got == p.want, "held, the X pointer put at " + std::to_string(p.sx) + "," + std::to_string(p.sy)
                                 + " puts the pointer at " + Said(p.want) + ", not " + Said(got));
    }
    Check(Held(), "still held");

    // Within the game's ranges, as the mouse layer keeps them.
    I_MouseSetXRange(0, 318);
    I_MouseSetYRange(0, 198);
    Pixel got = Warp(x, 1279, 991, {318, 198});
    Check(got == Pixel{318, 198}, "a place beyond the ranges is their edge: " + Said(got));
    I_MouseSetXRange(0, SCREENWIDTH - 1);
    I_MouseSetYRange(0, SCREENHEIGHT - 1);

    // A relative move still goes by the mouse speeds: 40 window pixels
    // across at twice the desktop's speed are 20 game pixels, 24 down at
    // its own 5; the X pointer's own (accelerated) move is not followed.
    Warp(x, 640, 512, {160, 100});
    I_MouseSetSpeed(100, 50, 100);
    x.Run("xdotool mousemove_relative -- 40 24");
    // The raw motion and the X pointer's come in one read: once the one has
    // moved the pointer, the other has been seen too.
    PumpUntil([] { return !(Pointer() == Pixel{160, 100}); });
    I_Delay(20);
    Check(Pointer() == Pixel{180, 105}, "relative motion by the speeds: " + Said(Pointer()));
    I_MouseSetSpeed(50, 50, 100);

    // A finger: the pointer under it and a tap a click there; the mouse
    // SDL makes up for it is ignored, and a touch takes no mouse.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(Window());
    e.key.keysym.scancode = SDL_SCANCODE_F10;
    e.key.keysym.mod = KMOD_LCTRL;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    Check(PumpUntil([] { return !Held(); }), "Ctrl+F10 lets go");
    int count, px, py;
    I_MousePresses(0, &count, &px, &py);
    I_MouseReleases(0, &count, &px, &py);
    PushFinger(SDL_FINGERDOWN, 0.25f, 0.75f, 7);
    PushFingersMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    PushFinger(SDL_FINGERDOWN, 0.9f, 0.1f, 8);  // a second finger: not the pointer
    PushFinger(SDL_FINGERUP, 0.25f, 0.75f, 7);
    PushFingersMouse(SDL_MOUSEBUTTONUP, 10, 10);
    PushFinger(SDL_FINGERUP, 0.9f, 0.1f, 8);
    I_Pump();
    Check(PumpUntil([] {
              int c, cx, cy;
              I_MouseReleases(0, &c, &cx, &cy);
              return c > 0 || Held();
          }),
          "the tap's release");
    I_MousePresses(0, &count, &px, &py);
    Check(count == 1 && px == 80 && py == 150, "one press, under the finger");
    Check(Pointer() == Pixel{80, 150}, "the pointer where the finger was: " + Said(Pointer()));
    Check(!Held(), "a touch takes no mouse");
    I_SetVideoMode(3);
    std::fputs(failed.c_str(), stderr);
    _exit(failed.empty() ? 0 : 1);
}

TEST(WindowPointerDeathTest, HeldAPlacedXPointerIsWhereThePointerGoesAndRelativeMotionStaysRelative)
{
    NEED_X_TOOLS();
    Xvfb x;
    ASSERT_TRUE(x.Start());
    EXPECT_EXIT(HeldPointerSession(x), testing::ExitedWithCode(0), "");
}

// ---- The real game --------------------------------------------------------------

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

Geometry GameWindow(const Xvfb &x)
{
    Geometry g;
    std::istringstream shell(x.Run("xdotool search --name '^Pimbly' getwindowgeometry --shell"));
    for (std::string line; std::getline(shell, line);) {
        int v = std::atoi(line.c_str() + line.find('=') + 1);
        if (line.starts_with("X="))
            g.x = v;
        else if (line.starts_with("Y="))
            g.y = v;
        else if (line.starts_with("WIDTH="))
            g.w = v;
        else if (line.starts_with("HEIGHT="))
            g.h = v;
    }
    return g;
}

// The middle of game pixel (px, py) on the screen.
std::string ScreenAt(const Geometry &g, int px, int py)
{
    return std::to_string(g.x + (2 * px + 1) * g.w / 640) + " " + std::to_string(g.y + (2 * py + 1) * g.h / 400);
}

// F12 until a snapshot satisfies `shows` (10 s at most); that snapshot.
Snapshot SnapUntil(const Xvfb &x, const ScratchDir &dir, int *taken, const std::function<bool(const Snapshot &)> &shows)
{
    Snapshot snap;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        x.Run("xdotool key F12");
        char name[32];
        std::snprintf(name, sizeof name, "pimbly-%03d.png", ++*taken);
        while (!fs::exists(dir / name) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (ReadSnapshot(dir / name, &snap) && snap.pixels.size() == 64000 && shows(snap))
            return snap;
    }
    ADD_FAILURE() << "no snapshot showed what was waited for";
    snap.pixels.assign(64000, 0);
    snap.width = 320;
    snap.height = 200;
    return snap;
}

// The game's pointer drawn with its hot spot at (px, py): white fill below
// the hot spot, in rows 1 and 3 of its image.
bool PointerAt(const Snapshot &s, int px, int py)
{
    constexpr uint8_t FILL = 255;  // colour 3 (grey) at intensity 100
    return s.At(px, py + 1) == FILL && s.At(px, py + 3) == FILL && s.At(px - 1, py + 1) == FILL;
}

TEST(WindowPointer, AfterAClickTakesTheMouseAWarpOntoAFaceAndAClickThereFlipIt)
{
    NEED_X_TOOLS();
    Xvfb x;
    ASSERT_TRUE(x.Start());
    ScratchDir dir;
    WriteFile(dir / "game.dat", "3 4\n");
    constexpr int SIZE = 3;
    Running game({.dir = dir.path, .display = x.display});
    ASSERT_TRUE(WindowTakesKeys(x, game.pid)) << "no window";
    int taken = 0;
    SnapUntil(x, dir, &taken, [](const Snapshot &s) { return bool(ShowsTitlePrompt(s)); });
    x.Run("xdotool key space");  // past the title
    x.Run("xdotool key s");      // "Start"
    SnapUntil(x, dir, &taken, [](const Snapshot &s) { return bool(HasText(s, 205, 165, "Moves So Far")); });
    Geometry g = GameWindow(x);
    ASSERT_GT(g.w, 0);

    // A click on an empty row of the panel takes the mouse.
    x.Run("xdotool mousemove " + ScreenAt(g, 300, 70) + " click 1");
    bool held = false;
    for (int i = 0; i < 200 && !held; ++i) {
        held = !x.Run("xdotool search --name ' - Ctrl\\+F10 releases the mouse$'").empty();
        if (!held)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(held) << "the click did not take the mouse";
    std::vector<unsigned> board =
        DecodeBoard(SnapUntil(x, dir, &taken, [](const Snapshot &s) { return PointerAt(s, 300, 70); }), SIZE);

    int w = CellWidth(SIZE);
    for (auto [cx, cy] : {std::pair{0, 2}, std::pair{2, 0}}) {
        int px = cx * w + w / 2, py = cy * w + w / 2;
        x.Run("xdotool mousemove " + ScreenAt(g, px, py));
        SnapUntil(x, dir, &taken, [&](const Snapshot &s) { return PointerAt(s, px, py); });
        x.Run("xdotool click 1");
        Click(board, SIZE, cx, cy);
        Snapshot after = SnapUntil(x, dir, &taken, [&](const Snapshot &s) {
            return HasText(s, 270, 165, cx ? "2" : "1") && PointerAt(s, px, py);
        });
        EXPECT_EQ(DecodeBoard(after, SIZE), board) << "the click at face " << cx << "," << cy << " flips it";
    }
}

}  // namespace
