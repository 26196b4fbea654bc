// test_window_backend.cpp — the window backend, on SDL's dummy video driver
// (no display needed): opening, presenting, keys, the window's own keys,
// quitting, and telling "no display" apart.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <string>
#include <filesystem>
#include <vector>

#include "platform/shared/input.h"
#include "platform/shared/system.h"
#include "platform/window/window.h"
#include "platform/testhooks.h"
#include "platform/platform.h"
#include "support/xvfb.h"

namespace {

// Without a GPU the window draws into its own surface; SDL's software
// renderer is the other path (asked for by name).
class SdlDummy : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (*GetParam())
            setenv("SDL_RENDER_DRIVER", GetParam(), 1);
        else
            unsetenv("SDL_RENDER_DRIVER");
        PlatformOptions opts;  // the window backend
        ASSERT_EQ(I_Init(opts), 0);
        ASSERT_NE(I_SetVideoMode(0x13), 0);
        ASSERT_TRUE(Sdl_IsOpen());
        for (int i = 0; i < 256; ++i)
            I_SetPaletteEntry(i, 0, 0, 0);
        std::fill(I_Screen, I_Screen + SCREENBYTES, 0);
        I_Delay(40);
    }
    void TearDown() override
    {
        I_SetKeyHandler(nullptr);
        I_SetVideoMode(3);
        EXPECT_FALSE(Sdl_IsOpen());
    }
};

SDL_Window *Window() { return SDL_GetWindowFromID(1) ? SDL_GetWindowFromID(1) : SDL_GetKeyboardFocus(); }

// The colour the window shows at (x, y), read from the software renderer's
// window surface.
uint32_t ShownAt(int x, int y)
{
    SDL_Surface *s = SDL_GetWindowSurface(Window());
    if (!s)
        return 0xDEADBEEF;
    SDL_LockSurface(s);
    uint32_t p = *reinterpret_cast<uint32_t *>(static_cast<uint8_t *>(s->pixels) + y * s->pitch + 4 * x);
    SDL_UnlockSurface(s);
    uint8_t r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

TEST_P(SdlDummy, PresentsChangesOnlyAndThroughThePalette)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(Window(), &w, &h);
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
    // The largest whole scale at 4:3 that fits the desktop.
    int scale = std::min(usable.w / 320, usable.h / 240);
    ASSERT_GE(scale, 1);
    EXPECT_EQ(w, 320 * scale);
    EXPECT_EQ(h, 240 * scale);

    long before = Sdl_PresentCount();
    I_Delay(100);
    EXPECT_EQ(Sdl_PresentCount(), before) << "an idle screen is not presented again";

    I_Screen[0] = 7;                        // top-left pixel
    I_Screen[199 * 320 + 319] = 9;          // bottom-right
    I_SetPaletteEntry(7, 63, 32, 1);
    I_Delay(40);
    EXPECT_EQ(Sdl_PresentCount(), before + 1);
    EXPECT_EQ(ShownAt(0, 0), 0xFF8204u);
    EXPECT_EQ(ShownAt(scale - 1, scale * 6 / 5 - 1), 0xFF8204u);
    EXPECT_EQ(ShownAt(scale, 0), 0u);

    // A fade step: only the palette changes.
    I_SetPaletteEntry(9, 0, 63, 0);
    I_Delay(40);
    EXPECT_EQ(Sdl_PresentCount(), before + 2);
    EXPECT_EQ(ShownAt(w - 1, h - 1), 0x00FF00u);
}

// Page 0 changing alone is sent in parts: every part must show, and what
// did not change must stay as it was.
TEST_P(SdlDummy, ChangesInPartsShowWhereTheyAre)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(Window(), &w, &h);
    int scale = w / 320;
    I_SetPaletteEntry(7, 63, 0, 0);
    I_SetPaletteEntry(8, 0, 0, 63);
    std::fill(I_Screen, I_Screen + SCREENBYTES, 8);
    I_Delay(40);
    ASSERT_EQ(ShownAt(w / 2, h / 2), 0x0000FFu);
    struct Spot {
        int x, y;
    };
    const Spot spots[] = {{0, 0}, {100, 9}, {101, 10}, {319, 105}, {5, 199}};
    for (const Spot &p : spots)
        I_Screen[p.y * 320 + p.x] = 7;
    long before = Sdl_PresentCount();
    I_Delay(40);
    EXPECT_EQ(Sdl_PresentCount(), before + 1);
    auto at = [&](int x, int y, int dx, int dy) {  // a window pixel inside screen pixel (x, y), mid-height
        return ShownAt(x * scale + dx, (2 * y + 1) * h / 400 + dy);
    };
    for (const Spot &p : spots) {
        EXPECT_EQ(at(p.x, p.y, 0, 0), 0xFF0000u) << p.x << "," << p.y;
        EXPECT_EQ(at(p.x, p.y, scale - 1, 0), 0xFF0000u) << p.x << "," << p.y;
    }
    EXPECT_EQ(at(100, 10, 0, 0), 0x0000FFu) << "between two changes in one strip";
    EXPECT_EQ(at(318, 105, 0, 0), 0x0000FFu);
    EXPECT_EQ(at(160, 100, 0, 0), 0x0000FFu);
}

void PushKey(SDL_Scancode sc, bool down, bool repeat = false, uint16_t mod = 0, SDL_Keycode sym = 0);

// 4:3 fills the window's width or height; square pixels keep a whole scale.
TEST_P(SdlDummy, ResizedWindowShowsTheLargestFrameThatFits)
{
    std::fill(I_Screen, I_Screen + SCREENBYTES, 1);
    I_SetPaletteEntry(1, 63, 0, 0);
    struct Case {
        int f9;  // presses from 4:3 sharp: 1 nearest, 2 square pixels
        int w, h;
        SDL_Rect frame;  // where page 0 should be
    };
    const Case cases[] = {
        {0, 1000, 800, {0, 25, 1000, 750}},   // as wide as the window, centred
        {0, 700, 400, {83, 0, 533, 400}},     // as high
        {0, 200, 300, {0, 75, 200, 150}},     // below one pixel a pixel too
        {1, 1000, 800, {0, 25, 1000, 750}},   // nearest: the same frame
        {2, 1000, 800, {20, 100, 960, 600}},  // square: whole scale 3, centred
        {2, 700, 700, {30, 150, 640, 400}},   // 2
        {2, 200, 300, {0, 87, 200, 125}},     // below one: fitted, 320:200 kept
    };
    for (const Case &c : cases) {
        for (int i = 0; i < c.f9; ++i) {
            PushKey(SDL_SCANCODE_F9, true);
            PushKey(SDL_SCANCODE_F9, false);
            I_Pump();
        }
        SDL_SetWindowSize(Window(), c.w, c.h);
        I_Delay(40);
        const SDL_Rect &f = c.frame;
        std::string where = std::to_string(c.w) + "x" + std::to_string(c.h) + " after F9 x" + std::to_string(c.f9);
        EXPECT_EQ(ShownAt(f.x, f.y), 0xFF0000u) << where;
        EXPECT_EQ(ShownAt(f.x + f.w - 1, f.y + f.h - 1), 0xFF0000u) << where;
        if (f.x > 0) {  // black beside
            EXPECT_EQ(ShownAt(f.x - 1, f.y), 0u) << where;
            EXPECT_EQ(ShownAt(f.x + f.w, f.y + f.h - 1), 0u) << where;
        }
        if (f.y > 0) {  // above and below
            EXPECT_EQ(ShownAt(f.x, f.y - 1), 0u) << where;
            EXPECT_EQ(ShownAt(f.x + f.w - 1, f.y + f.h), 0u) << where;
        }
        for (int i = c.f9; i % 3; ++i) {  // back to 4:3 sharp
            PushKey(SDL_SCANCODE_F9, true);
            PushKey(SDL_SCANCODE_F9, false);
            I_Pump();
        }
    }
}

std::vector<uint8_t> bytes;
void Record(uint8_t b) { bytes.push_back(b); }

// `sym`: the layout's symbol on the key (0: whatever SDL's own layout says).
void PushKey(SDL_Scancode sc, bool down, bool repeat, uint16_t mod, SDL_Keycode sym)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.windowID = SDL_GetWindowID(Window());
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym ? sym : SDL_GetKeyFromScancode(sc);
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

// Pumps until every queued key and button change has reached the game (each
// key changes at most once in 32 ms).
// Pumps until every held key and button change has reached the game: each
// waits its time and, on this real clock, its pumps.
void Settle()
{
    I_Pump();
    for (int i = 0; i < 5000 && Input_DueIn() >= 0; ++i) {
        if (long due = Input_DueIn(); due > 0)
            I_Delay(unsigned(due));
        I_Pump();
    }
}

TEST_P(SdlDummy, KeysBecomeSet1Bytes)
{
    bytes.clear();
    I_SetKeyHandler(Record);
    PushKey(SDL_SCANCODE_A, true);
    PushKey(SDL_SCANCODE_A, true, true);  // platform repeat
    PushKey(SDL_SCANCODE_A, false);
    PushKey(SDL_SCANCODE_UP, true);
    PushKey(SDL_SCANCODE_UP, false);
    PushKey(SDL_SCANCODE_KP_8, true);
    PushKey(SDL_SCANCODE_KP_ENTER, true);
    PushKey(SDL_SCANCODE_RCTRL, true);
    PushKey(SDL_SCANCODE_KP_DIVIDE, true);
    PushKey(SDL_SCANCODE_F10, true);
    PushKey(SDL_SCANCODE_LSHIFT, true);
    PushKey(SDL_SCANCODE_RSHIFT, true);
    Settle();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x1E, 0x9E, 0xE0, 0x48, 0xE0, 0xC8, 0x48, 0xE0, 0x1C, 0xE0,
                                           0x1D, 0xE0, 0x35, 0x44, 0x2A, 0x36}));
}

TEST_P(SdlDummy, WindowKeysAreKept)
{
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pimbly-sdl-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    { std::FILE *f = std::fopen("pimbly-001.png", "w"); std::fclose(f); }  // taken

    bytes.clear();
    I_SetKeyHandler(Record);
    int w0, h0;
    SDL_GetWindowSize(Window(), &w0, &h0);
    for (int i = 0; i < 2; ++i) {  // 4:3 nearest, then square pixels
        PushKey(SDL_SCANCODE_F9, true);
        PushKey(SDL_SCANCODE_F9, false);
    }
    I_Pump();
    int w, h;
    SDL_GetWindowSize(Window(), &w, &h);
    EXPECT_EQ(w, w0);
    EXPECT_EQ(h * 6, h0 * 5) << "without aspect correction the window is 320:200";

    PushKey(SDL_SCANCODE_F12, true);  // snapshot
    PushKey(SDL_SCANCODE_F12, false);
    PushKey(SDL_SCANCODE_LALT, true);
    PushKey(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);  // fullscreen
    PushKey(SDL_SCANCODE_RETURN, false, false, KMOD_LALT);
    I_Pump();
    EXPECT_TRUE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN);
    PushKey(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);  // and back
    PushKey(SDL_SCANCODE_RETURN, false, false, KMOD_LALT);
    PushKey(SDL_SCANCODE_LALT, false);
    I_Pump();
    EXPECT_FALSE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN);
    PushKey(SDL_SCANCODE_F11, true);  // fullscreen too
    PushKey(SDL_SCANCODE_F11, false);
    PushKey(SDL_SCANCODE_LCTRL, true);
    PushKey(SDL_SCANCODE_F10, true, false, KMOD_LCTRL);    // releases the mouse
    PushKey(SDL_SCANCODE_F10, false, false, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_LCTRL, false);
    Settle();
    EXPECT_TRUE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x38, 0xB8, 0x1D, 0x9D})) << "only Alt and Ctrl reach the game";
    EXPECT_TRUE(std::filesystem::exists("pimbly-002.png"));

    ASSERT_EQ(chdir(cwd), 0);
    std::filesystem::remove_all(dir);
}

void PushMouse(Uint32 type, int x, int y, int button = 0);

// F9 goes 4:3 sharp, 4:3 nearest, square pixels and round: the 4:3 modes
// share a size, square pixels keep the width, and coming back to 4:3 gives
// back the size from before, also one the player chose.
TEST_P(SdlDummy, F9RoundTheModesGivesBackTheSize)
{
    auto f9 = [] {
        PushKey(SDL_SCANCODE_F9, true);
        PushKey(SDL_SCANCODE_F9, false);
        I_Pump();
    };
    for (auto [w0, h0] : {std::pair{0, 0}, std::pair{1000, 750}, std::pair{900, 700}}) {
        if (w0) {
            SDL_SetWindowSize(Window(), w0, h0);
            I_Pump();
        }
        SDL_GetWindowSize(Window(), &w0, &h0);
        int w, h;
        f9();  // nearest
        SDL_GetWindowSize(Window(), &w, &h);
        EXPECT_EQ(w, w0);
        EXPECT_EQ(h, h0) << "4:3 nearest keeps the size";
        f9();  // square
        SDL_GetWindowSize(Window(), &w, &h);
        EXPECT_EQ(w, w0) << "the width stays";
        EXPECT_EQ(h, (w0 * 200 + 160) / 320) << "320:200";
        f9();  // sharp
        SDL_GetWindowSize(Window(), &w, &h);
        EXPECT_EQ(w, w0);
        EXPECT_EQ(h, h0);
    }
}

// Letters and digits by the layout's symbol, everything else by position.
TEST_P(SdlDummy, KeysActByTheLetterPrintedOnThem)
{
    struct Case {
        const char *what;
        SDL_Scancode position;  // the US key at that place
        SDL_Keycode sym;        // what the layout prints on it
        uint8_t code;           // the US key the game must see
    };
    const Case cases[] = {
        {"AZERTY A", SDL_SCANCODE_Q, 'a', 0x1E},
        {"AZERTY Q", SDL_SCANCODE_A, 'q', 0x10},
        {"AZERTY Z", SDL_SCANCODE_W, 'z', 0x2C},
        {"AZERTY W", SDL_SCANCODE_Z, 'w', 0x11},
        {"AZERTY M", SDL_SCANCODE_SEMICOLON, 'm', 0x32},
        {"AZERTY comma at US M: not M", SDL_SCANCODE_M, ',', 0x33},
        {"AZERTY 1 key (prints &): by position", SDL_SCANCODE_1, '&', 0x02},
        {"German Z", SDL_SCANCODE_Y, 'z', 0x2C},
        {"German Y", SDL_SCANCODE_Z, 'y', 0x15},
        {"German o-umlaut: by position", SDL_SCANCODE_SEMICOLON, 0xF6, 0x27},
        {"Cyrillic ef: by position", SDL_SCANCODE_A, 0x444, 0x1E},
        {"Dvorak E (at US D)", SDL_SCANCODE_D, 'e', 0x12},
        {"Dvorak period at US E: not E", SDL_SCANCODE_E, '.', 0x34},
        {"keypad 1 stays the keypad's", SDL_SCANCODE_KP_1, SDLK_KP_1, 0x4F},
    };
    I_SetKeyHandler(Record);
    for (const Case &c : cases) {
        bytes.clear();
        PushKey(c.position, true, false, 0, c.sym);
        PushKey(c.position, false, false, 0, c.sym);
        Settle();
        EXPECT_EQ(bytes, (std::vector<uint8_t>{c.code, uint8_t(c.code | 0x80)})) << c.what;
    }
    // A release matches its press even if the layout changed in between.
    bytes.clear();
    PushKey(SDL_SCANCODE_Q, true, false, 0, 'a');
    PushKey(SDL_SCANCODE_Q, false, false, 0, 'q');
    Settle();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x1E, 0x9E}));
}

// A key whose press reached the game always comes up, even when its release
// is part of one of the window's own combinations.
TEST_P(SdlDummy, ReleasesInsideWindowCombinationsArrive)
{
    bytes.clear();
    I_SetKeyHandler(Record);
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_LALT, true, false, KMOD_LALT);
    PushKey(SDL_SCANCODE_RETURN, false, false, KMOD_LALT);
    PushKey(SDL_SCANCODE_LALT, false);
    Settle();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x1C, 0x38, 0x9C, 0xB8})) << "Enter, Alt, Enter up, Alt up";
    EXPECT_FALSE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_FULLSCREEN) << "Alt then Enter up is no Alt+Enter";

    bytes.clear();
    PushKey(SDL_SCANCODE_F10, true);
    PushKey(SDL_SCANCODE_LCTRL, true, false, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_F10, false, false, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_LCTRL, false);
    Settle();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x44, 0x1D, 0xC4, 0x9D})) << "F10, Ctrl, F10 up, Ctrl up";

    // And the next press is seen again.
    bytes.clear();
    PushKey(SDL_SCANCODE_RETURN, true);
    PushKey(SDL_SCANCODE_RETURN, false);
    Settle();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x1C, 0x9C}));
}

// A press and release in one batch of events: the game has them one after
// the other, the press held long enough for a whole pass of its loops.
TEST_P(SdlDummy, AQuickTapIsHeldThenReleased)
{
    bytes.clear();
    I_SetKeyHandler(Record);
    int buttons, x, y, b;
    I_MouseReset(&buttons);
    PushKey(SDL_SCANCODE_S, true);
    PushKey(SDL_SCANCODE_S, false);
    PushMouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT);
    PushMouse(SDL_MOUSEBUTTONUP, 10, 10, SDL_BUTTON_RIGHT);
    I_Pump();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x1F}));
    for (int i = 0; i < 5; ++i)
        I_Pump();  // far quicker than 32 ms
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x1F})) << "S stays down for 32 ms";
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(b, 0) << "the right button waits behind the S key's release";
    Settle();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x1F, 0x9F}));
    int count;
    I_MousePresses(1, &count, &x, &y);
    EXPECT_EQ(count, 1);
    I_MouseReleases(1, &count, &x, &y);
    EXPECT_EQ(count, 1);
}

void PushMouse(Uint32 type, int x, int y, int button)
{
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = SDL_GetWindowID(Window());
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.windowID = SDL_GetWindowID(Window());
        e.button.button = Uint8(button);
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

TEST_P(SdlDummy, FreePointerFollowsTheCursor)
{
    int buttons, x, y, b, count;
    I_MouseReset(&buttons);
    int w, h;
    SDL_GetWindowSize(Window(), &w, &h);
    PushMouse(SDL_MOUSEMOTION, w / 4, h / 2);
    PushMouse(SDL_MOUSEBUTTONDOWN, w / 2, h / 4, SDL_BUTTON_RIGHT);
    I_MouseGetPos(&x, &y, &b);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 50);
    EXPECT_EQ(b, 2);
    PushMouse(SDL_MOUSEBUTTONUP, w - 1, h - 1, SDL_BUTTON_RIGHT);
    Settle();
    I_MouseReleases(1, &count, &x, &y);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 199);
}

// The title names the board the game names; Ctrl+C puts its ID on the
// clipboard and Ctrl+V hands the clipboard's text in, and neither letter
// reaches the game.
TEST_P(SdlDummy, TheTitleNamesTheBoardAndCtrlCAndCtrlVCarryIt)
{
    Platform_ResetBoards();
    bytes.clear();
    I_SetKeyHandler(Record);
    I_Pump();
    EXPECT_STREQ(SDL_GetWindowTitle(Window()), "Pimbly");
    I_SetBoard("4-C75B", "board 4-C75B");
    I_Pump();
    EXPECT_STREQ(SDL_GetWindowTitle(Window()), "Pimbly - board 4-C75B");

    testing::internal::CaptureStderr();
    SDL_SetClipboardText("something else");
    PushKey(SDL_SCANCODE_LCTRL, true);
    PushKey(SDL_SCANCODE_C, true, false, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_C, false, false, KMOD_LCTRL);
    Settle();
    char *text = SDL_GetClipboardText();
    EXPECT_STREQ(text, "4-C75B");
    SDL_free(text);

    SDL_SetClipboardText("  3-ba\n");
    PushKey(SDL_SCANCODE_V, true, false, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_V, false, false, KMOD_LCTRL);
    PushKey(SDL_SCANCODE_LCTRL, false);
    Settle();
    std::string id, label;
    EXPECT_TRUE(I_TakeBoardRequest(&id, &label));
    EXPECT_EQ(id, "3-ba");
    EXPECT_EQ(label, "");

    // Away from the main menu a paste is turned down, and not kept.
    I_AcceptBoardRequests(false);
    PushKey(SDL_SCANCODE_RCTRL, true);
    PushKey(SDL_SCANCODE_V, true, false, KMOD_RCTRL);
    PushKey(SDL_SCANCODE_V, false, false, KMOD_RCTRL);
    PushKey(SDL_SCANCODE_RCTRL, false);
    Settle();
    EXPECT_STREQ(SDL_GetWindowTitle(Window()), "Pimbly - board 4-C75B - a board ID is taken on the main menu only");
    I_AcceptBoardRequests(true);
    EXPECT_FALSE(I_TakeBoardRequest(&id, &label));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("pimbly: copied board 4-C75B\n"), std::string::npos) << err;
    EXPECT_NE(err.find("pimbly: a board ID is taken on the main menu only\n"), std::string::npos) << err;

    // Without Ctrl the letters are the game's.
    PushKey(SDL_SCANCODE_V, true);
    PushKey(SDL_SCANCODE_V, false);
    Settle();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x1D, 0x9D, 0xE0, 0x1D, 0xE0, 0x9D, 0x2F, 0xAF}));

    I_SetBoard("", "");
    I_Pump();
    EXPECT_STREQ(SDL_GetWindowTitle(Window()), "Pimbly");
    Platform_ResetBoards();
}

INSTANTIATE_TEST_SUITE_P(Paths, SdlDummy, testing::Values("", "software"),
                         [](const auto &p) { return *p.param ? std::string(p.param) : std::string("surface"); });

TEST(SdlDummyDeathTest, ClosingTheWindowEndsInOrder)
{
    auto run = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        I_Init(PlatformOptions{});
        if (!I_SetVideoMode(0x13))
            std::exit(3);
        I_SetShutdownHandler([] {
            std::fputs("cleanup ", stderr);
            I_SetVideoMode(3);  // the game's own shutdown closes the display
        });
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
        I_Pump();
        std::exit(4);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "^cleanup $");
}

// A quit asked for while presses wait in the queue ends the game at once:
// the F12s behind it write no pictures first.
TEST(SdlDummyDeathTest, AQuitGoesBeforeTheF12sStillQueued)
{
    auto run = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        static std::filesystem::path dir;  // the shutdown handler takes it away
        dir = std::filesystem::temp_directory_path() / ("pimbly-quit-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        if (chdir(dir.c_str()) != 0)
            std::exit(5);
        I_Init(PlatformOptions{});
        if (!I_SetVideoMode(0x13))
            std::exit(3);
        I_SetShutdownHandler([] {
            int pictures = 0;
            for (const auto &f : std::filesystem::directory_iterator("."))
                pictures += f.path().extension() == ".png";
            std::fprintf(stderr, "pictures %d ", pictures);
            I_SetVideoMode(3);
            std::error_code gone;
            std::filesystem::remove_all(dir, gone);
        });
        for (int i = 0; i < 20; ++i) {
            PushKey(SDL_SCANCODE_F12, true);
            PushKey(SDL_SCANCODE_F12, false);
        }
        Platform_RequestQuit();  // as the quit signal's handler does
        I_Pump();
        std::exit(4);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "^pictures 0 $");
}

TEST(SdlNoDisplayDeathTest, NoDisplayServerIsNoDisplay)
{
    auto run = [] {
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        I_Init(PlatformOptions{});
        int mode = I_SetVideoMode(0x13);
        std::exit(mode == 0 && !Sdl_IsOpen() ? 0 : 1);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(0), "pimbly: no display");
}

}  // namespace

// ---- A real X server, when Xvfb is installed --------------------------------


bool HaveXvfb() { return HaveTool("Xvfb"); }

void PushRelativeMotion(int dx, int dy)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(Window());
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
}

// Runs in a child that ends with _exit: the X, D-Bus and GL client
// libraries keep allocations for the life of a process, which the leak
// checker would otherwise lay at our door. Prints what went wrong.
[[noreturn]] void XvfbSession(const std::string &display)
{
    std::string failed;
    auto check = [&](bool ok, const char *what) {
        if (!ok)
            failed += std::string(what) + "; ";
    };
    OpenXvfbWindow(display);
    check(!std::strcmp(SDL_GetCurrentVideoDriver(), "x11"), "driver is x11");
    // No window manager: all of 1280x1024 is usable, 4 times 320x240 fits.
    int w, h;
    SDL_GetWindowSize(Window(), &w, &h);
    check(w == 1280 && h == 960, "window 1280x960");

    long before = Sdl_PresentCount();
    I_Screen[5] = 3;
    I_Delay(40);
    check(Sdl_PresentCount() > before, "change presented");

    SDL_RaiseWindow(Window());
    SDL_SetWindowInputFocus(Window());
    I_Delay(100);
    if (SDL_GetWindowFlags(Window()) & SDL_WINDOW_INPUT_FOCUS) {
        int buttons, px, py, b;
        I_MouseReset(&buttons);
        PushMouse(SDL_MOUSEBUTTONDOWN, w / 2, h / 2, SDL_BUTTON_LEFT);  // a click holds the mouse
        PushMouse(SDL_MOUSEBUTTONUP, w / 2, h / 2, SDL_BUTTON_LEFT);
        I_Pump();
        check(SDL_GetRelativeMouseMode(), "held after a click");
        check(!std::strcmp(SDL_GetWindowTitle(Window()), "Pimbly - Ctrl+F10 releases the mouse"),
              "title tells how to let go, in plain ASCII");
        // As the X server has it (WM_NAME): a title that needs a locale to
        // convert would arrive as something else.
        if (std::system("command -v xdotool >/dev/null 2>&1") == 0) {
            I_Delay(50);
            std::string name;
            if (std::FILE *p = popen("xdotool search --name 'releases the mouse' getwindowname 2>/dev/null", "r")) {
                char buf[256];
                while (std::fgets(buf, sizeof buf, p))
                    name += buf;
                pclose(p);
            }
            check(name == "Pimbly - Ctrl+F10 releases the mouse\n", "the server's window name");
        }

        // Held: the desktop's motion, in window pixels (4 a screen pixel
        // across, 4.8 down), scaled by the speed. The click's release goes
        // first: until it has, motion waits behind it.
        Settle();
        I_MouseSetPos(100, 100);
        I_MouseSetSpeed(100, 50, 100);
        PushRelativeMotion(30, 30);
        I_MouseGetPos(&px, &py, &b);
        check(px == 115, "7.5 screen pixels at twice the desktop's speed");
        check(py == 106, "6.25 at its own speed");
        PushRelativeMotion(0, 18);  // 3.75 more: the fraction was kept
        I_MouseGetPos(&px, &py, &b);
        check(py == 110, "fractions kept");

        PushKey(SDL_SCANCODE_F10, true, false, KMOD_LCTRL);
        PushKey(SDL_SCANCODE_F10, false, false, KMOD_LCTRL);
        I_Pump();
        check(!SDL_GetRelativeMouseMode(), "Ctrl+F10 lets go");
        check(!std::strcmp(SDL_GetWindowTitle(Window()), "Pimbly"), "title back");

        // The board the game names, and the hint while the mouse is held.
        I_SetBoard("4-C75B", "board 4-C75B");
        I_Pump();
        check(!std::strcmp(SDL_GetWindowTitle(Window()), "Pimbly - board 4-C75B"), "title names the board");
        PushMouse(SDL_MOUSEBUTTONDOWN, w / 2, h / 2, SDL_BUTTON_LEFT);
        PushMouse(SDL_MOUSEBUTTONUP, w / 2, h / 2, SDL_BUTTON_LEFT);
        I_Pump();
        check(!std::strcmp(SDL_GetWindowTitle(Window()), "Pimbly - board 4-C75B - Ctrl+F10 releases the mouse"),
              "title names the board and tells how to let go");
        // Ctrl+C through the X server's clipboard.
        PushKey(SDL_SCANCODE_LCTRL, true);
        PushKey(SDL_SCANCODE_C, true, false, KMOD_LCTRL);
        PushKey(SDL_SCANCODE_C, false, false, KMOD_LCTRL);
        PushKey(SDL_SCANCODE_LCTRL, false);
        I_Delay(100);
        char *copied = SDL_GetClipboardText();
        check(copied && !std::strcmp(copied, "4-C75B"), "Ctrl+C copies the ID");
        SDL_free(copied);
        I_SetBoard("", "");
    } else {
        std::fputs("(the window did not get the focus: holding not tried) ", stderr);
    }
    I_SetVideoMode(3);
    check(!Sdl_IsOpen(), "closed");
    std::fputs(failed.c_str(), stderr);
    _exit(failed.empty() ? 0 : 1);
}

TEST(SdlXvfbDeathTest, WindowOnARealServerHoldsAndLetsGoOfTheMouse)
{
    if (!HaveXvfb())
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    Xvfb x;
    ASSERT_TRUE(x.Start());
    EXPECT_EXIT(XvfbSession(x.display), testing::ExitedWithCode(0), "");
}
