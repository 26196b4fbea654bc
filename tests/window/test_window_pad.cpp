// test_window_pad.cpp — the real game in a real window on a private Xvfb,
// played with SDL's virtual gamepad alone: past the title, board size 4 by
// the menu's "+", a game to its game-over dialog (Ctrl+C there copies the
// result), back to the menu, the demo in and out, a number field ended with
// the pad's digits, and "Exit"; recorded, the session replays headless, no
// pad needed, to the same last picture. Each step waits for what the game
// shows, read from its own F12 snapshots (the window's key, which the game
// never sees). Skipped where Xvfb or xdotool is missing.
#include <SDL.h>
#include <sys/prctl.h>

#include <algorithm>
#include <cmath>

#include "support/clipboard.h"
#include "support/game_here.h"
#include "support/support.h"
#include "support/xvfb.h"

using namespace support;

namespace {

using Clock = std::chrono::steady_clock;

// SDL's virtual controller lays its buttons out in SDL's own order.
constexpr int PAD_A = SDL_CONTROLLER_BUTTON_A, PAD_B = SDL_CONTROLLER_BUTTON_B, PAD_X = SDL_CONTROLLER_BUTTON_X,
              PAD_START = SDL_CONTROLLER_BUTTON_START, PAD_LB = SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
              PAD_RIGHT = SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_LEFT = SDL_CONTROLLER_BUTTON_DPAD_LEFT,
              PAD_UP = SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_DOWN = SDL_CONTROLLER_BUTTON_DPAD_DOWN;
constexpr int AXIS_X = SDL_CONTROLLER_AXIS_LEFTX, AXIS_Y = SDL_CONTROLLER_AXIS_LEFTY,
              AXIS_LT = SDL_CONTROLLER_AXIS_TRIGGERLEFT, AXIS_RT = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
constexpr int VIRTUAL_BUTTONS = 15;  // A .. D-pad right: SDL maps these itself
// The pointer's speed in game pixels with the stick all the way over, at
// the window's usual size: about 20 in 100 ms.
constexpr double STICK_PX_PER_MS = 0.18;
// How long the stick stays tilted before the pointer is looked at again: at
// least a step of the game's, at most a third of the screen's height at a time.
constexpr int SHORTEST_TILT_MS = 10, LONGEST_TILT_MS = 300;
constexpr int LEARN_FROM_MS = 60;  // a tilt this long shows the pointer's speed

// ---- In the game's process: the pad's hand -------------------------------------------
// A thread beside the game reads commands from the test, works the virtual
// pad and answers "ok" once SDL has read the change (the game sees it at
// its next pump), or once an event is queued for the window.

SDL_Joystick *pad = nullptr;

void Wake()
{
    SDL_Event e{};
    e.type = SDL_USEREVENT;  // a virtual pad has no device file to wake the game's wait
    SDL_PushEvent(&e);
}

template <typename Read>
bool Until(Read read, int want)
{
    auto until = Clock::now() + std::chrono::seconds(10);
    while (read() != want) {
        if (Clock::now() > until)
            return false;
        Wake();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void PushKey(SDL_Scancode sc, SDL_Keycode sym, Uint16 mod, bool down)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.windowID = 1;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
}

std::string Command(const std::string &line)
{
    std::istringstream in(line);
    std::string what;
    int a = 0, b = 0;
    in >> what >> a >> b;
    if (what == "attach") {
        int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              VIRTUAL_BUTTONS, 0);
        pad = index < 0 ? nullptr : SDL_JoystickOpen(index);
        return pad ? "ok" : std::string("no virtual pad: ") + SDL_GetError();
    }
    if (what == "button") {
        SDL_JoystickSetVirtualButton(pad, a, Uint8(b));
        return Until([a] { return int(SDL_JoystickGetButton(pad, a)); }, b) ? "ok" : "button not read";
    }
    if (what == "axis") {
        SDL_JoystickSetVirtualAxis(pad, a, Sint16(b));
        return Until([a] { return int(SDL_JoystickGetAxis(pad, a)); }, b) ? "ok" : "axis not read";
    }
    if (what == "focus")
        return Until([] { return int(SDL_GetKeyboardFocus() != nullptr); }, 1) ? "ok" : "the window never had the focus";
    if (what == "snap") {
        PushKey(SDL_SCANCODE_F12, SDLK_F12, 0, true);
        PushKey(SDL_SCANCODE_F12, SDLK_F12, 0, false);
        return "ok";
    }
    if (what == "copy") {
        PushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, true);
        PushKey(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, true);
        PushKey(SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, false);
        PushKey(SDL_SCANCODE_LCTRL, SDLK_LCTRL, 0, false);
        return "ok";
    }
    return "unknown command " + line;
}

void Hand(int in, int out)
{
    std::string line;
    char c;
    while (read(in, &c, 1) == 1) {
        if (c != '\n') {
            line += c;
            continue;
        }
        std::string answer = Command(line) + "\n";
        line.clear();
        if (write(out, answer.data(), answer.size()) < 0)
            return;
    }
}

[[noreturn]] void GameWithPad(const Xvfb &x, const fs::path &dir, bool record, int in, int out)
{
    setenv("DISPLAY", x.display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("WAYLAND_DISPLAY");
    int err = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, 2);
    if (chdir(PIMBLY_SOURCE_DIR "/data") != 0)  // sphere.dat, and intro.dat for the title
        _exit(126);
    PlatformOptions options;
    options.haveSeed = true;
    options.seed = 7;
    if (record)
        options.record = (dir / "session.txt").string();
    if (I_Init(options) != 0)
        _exit(125);
    I_ChooseSettingsDir(dir.string());
    I_SetShutdownHandler(EndGameHere);
    std::thread(Hand, in, out).detach();
    if (!StartGameHere(7))
        _exit(124);
    PlayGameHere();
}

// ---- The test's side -------------------------------------------------------------

// Where the game's pointer is drawn on a snapshot: its hot spot; false
// when it is not shown.
bool PointerAt(const Snapshot &s, int *hx, int *hy)
{
    for (int y = 0; y < 200 - 7; ++y)
        for (int x = 0; x < 320 - 10; ++x) {
            bool match = true;
            for (int i = 0; i < 8 && match; ++i)
                for (int j = 0; j < 16 && match; ++j) {
                    int px = x - 5 + j;
                    if (px < 0 || px >= 320)
                        continue;
                    bool ink = cursor[i] & (1u << (15 - j)), edge = mask[i] & (1u << (15 - j));
                    if (ink)
                        match = s.At(px, y + i) == WHITE;
                    else if (edge)
                        match = s.At(px, y + i) == 192;  // colour 3 at intensity 0
                }
            if (match) {
                *hx = x;
                *hy = y;
                return true;
            }
        }
    return false;
}

struct Box {
    int x0, y0, x1, y1;
};

// The box of a button as the game makes it (text size 5).
Box ButtonBox(int left, int top, const char *label)
{
    int right = 0, bottom = 0;
    SetTextSize(5);
    FindButtonCorners(left, top, &right, &bottom, label);
    return {left, top, right, bottom};
}

// One game with its pad: with --record or without (the window's clock
// then is real time), in its own Xvfb and scratch directory.
struct PadGame {
    Xvfb x;
    ScratchDir dir;
    bool record = false;
    pid_t pid = -1;
    int to = -1, from = -1;

    void Start(bool recorded)
    {
        record = recorded;
        ASSERT_TRUE(x.Start());
        WriteFile(dir / "game.dat", "3 4\n");
        int down[2], up[2];
        ASSERT_EQ(pipe(down), 0);
        ASSERT_EQ(pipe(up), 0);
        std::fflush(nullptr);
        pid = fork();
        if (pid == 0) {
            close(down[1]);
            close(up[0]);
            GameWithPad(x, dir.path, record, down[0], up[1]);
        }
        close(down[0]);
        close(up[1]);
        to = down[1];
        from = up[0];
    }
    ~PadGame()
    {
        if (to >= 0)
            close(to);
        if (from >= 0)
            close(from);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    std::string Ask(const std::string &command)
    {
        std::string line = command + "\n", answer;
        if (write(to, line.data(), line.size()) < 0)
            return "the game's process is gone";
        char c;
        while (read(from, &c, 1) == 1 && c != '\n')
            answer += c;
        return answer;
    }
    void Do(const std::string &command) { ASSERT_EQ(Ask(command), "ok") << command; }

    // A button pressed and let go.
    void Tap(int button)
    {
        Do("button " + std::to_string(button) + " 1");
        Do("button " + std::to_string(button) + " 0");
    }

    // A trigger pulled all the way and let go (it rests at the bottom of its range).
    void Pull(int axis)
    {
        Do("axis " + std::to_string(axis) + " 32767");
        Do("axis " + std::to_string(axis) + " -32768");
    }

    // What the game shows now, by its F12 snapshot.
    Snapshot Snap()
    {
        // Taken away once read, the first free name is always this one; it
        // is made empty a moment before the picture is renamed over it.
        fs::path path = dir / "pimbly-001.png";
        Snapshot s;
        if (Ask("snap") == "ok") {
            auto until = Clock::now() + std::chrono::seconds(10);
            while (!(fs::exists(path) && fs::file_size(path) > 0 && ReadSnapshot(path, &s)) && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::error_code ec;
        fs::rename(path, dir / "last.png", ec);  // for the replay to match
        if (s.pixels.size() != 64000)
            s.pixels.assign(64000, 0);
        s.width = 320;
        s.height = 200;
        return s;
    }

    // Snapshots until `shows` holds of one (within 20 s); that one.
    template <typename Shows>
    Snapshot Await(Shows shows, const std::string &what)
    {
        auto until = Clock::now() + std::chrono::seconds(20);
        Snapshot s = Snap();
        while (!shows(s) && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            s = Snap();
        }
        int px = -1, py = -1;
        PointerAt(s, &px, &py);
        EXPECT_TRUE(shows(s)) << "never showed: " << what << " (the pointer at " << px << "," << py << ")";
        return s;
    }

    // Tilts the stick all the way towards the box's middle for about the
    // time the distance takes at the pointer's speed, lets go and looks
    // again, until the pointer is in the box. The speed is learnt from each
    // long tilt: in a recording the game's clock is not the wall clock.
    void PointInto(const Box &b)
    {
        int tx = (b.x0 + b.x1) / 2, ty = (b.y0 + b.y1) / 2;
        double speed = STICK_PX_PER_MS;
        auto until = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < until) {
            int px = 0, py = 0;
            Snapshot s = Await([](const Snapshot &q) { int hx, hy; return PointerAt(q, &hx, &hy); }, "the pointer");
            ASSERT_TRUE(PointerAt(s, &px, &py));
            if (px > b.x0 && px < b.x1 && py > b.y0 && py < b.y1)
                return;
            double dx = tx - px, dy = ty - py, d = std::hypot(dx, dy);
            // A little short of it: a late step moves the pointer less, never more.
            int ms = std::clamp(int(0.8 * d / speed), SHORTEST_TILT_MS, LONGEST_TILT_MS);
            Do("axis " + std::to_string(AXIS_X) + " " + std::to_string(int(dx / d * 32767)));
            Do("axis " + std::to_string(AXIS_Y) + " " + std::to_string(int(dy / d * 32767)));
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            Do("axis " + std::to_string(AXIS_X) + " 0");
            Do("axis " + std::to_string(AXIS_Y) + " 0");
            if (ms < LEARN_FROM_MS)
                continue;
            Snapshot after = Await([](const Snapshot &q) { int hx, hy; return PointerAt(q, &hx, &hy); }, "the pointer");
            int ax = 0, ay = 0;
            if (PointerAt(after, &ax, &ay) && (ax != px || ay != py))
                speed = std::hypot(ax - px, ay - py) / ms;
        }
        FAIL() << "the pointer never reached the box at " << b.x0 << "," << b.y0 << " in 20 s";
    }

    // Points at a button and presses A on it.
    void Choose(int left, int top, const char *label)
    {
        PointInto(ButtonBox(left, top, label));
        Tap(PAD_A);
    }

    int ExitStatus()
    {
        auto until = Clock::now() + std::chrono::seconds(20);
        int status = 0;
        while (Clock::now() < until) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    void PlayEveryScreen();
};

// Every screen played by the pad alone, to "Exit"; recorded, replayed.
void PadGame::PlayEveryScreen()
{
    ASSERT_TRUE(WindowTakesKeys(x, pid)) << "no window";  // and the X pointer in it: the window has the focus
    Do("focus");  // SDL passes a pad's news to the window it knows to have the focus
    Do("attach");
    Await([](const Snapshot &s) { return bool(ShowsTitlePrompt(s)); }, "the title");
    Tap(PAD_START);
    auto menu = [](const Snapshot &s) { return HasText(s, 208, 98, "Board Size", 5, BLACK, RED); };
    Snapshot s = Await(menu, "Start passes the title: the main menu");
    ASSERT_TRUE(HasText(s, 223, 113, "3", 5, WHITE)) << "game.dat's board size";

    Choose(255, 110, "+");
    Await([](const Snapshot &q) { return HasText(q, 223, 113, "4", 5, WHITE); }, "\"+\" makes the board size 4");

    Choose(205, 5, "Start");
    s = Await([](const Snapshot &q) { return HasText(q, 205, 165, "Moves So Far"); }, "\"Start\": the game screen");
    std::vector<unsigned> rows = DecodeBoard(s, 4);
    auto faces = ShortestSolution(rows, 4);
    ASSERT_EQ(faces.size(), 4u) << "game.dat's four steps";
    uint16_t start[5] = {};
    for (int r = 0; r < 4; ++r)
        start[r] = uint16_t(rows[size_t(r)]);
    const std::string id = GetBoardId(4, start);

    // Face to face by the D-pad from the middle, where the game puts the
    // pointer; a face pressed by A or by Start in turn.
    int fx = 2, fy = 2;
    int moves = 0;
    for (auto [cx, cy] : faces) {
        for (; fx < cx; ++fx)
            Tap(PAD_RIGHT);
        for (; fx > cx; --fx)
            Tap(PAD_LEFT);
        for (; fy < cy; ++fy)
            Tap(PAD_DOWN);
        for (; fy > cy; --fy)
            Tap(PAD_UP);
        Tap(moves % 2 ? PAD_START : PAD_A);
        if (++moves < int(faces.size()))
            Await([moves](const Snapshot &q) { return HasText(q, 270, 165, std::to_string(moves)); },
                  "move " + std::to_string(moves) + " counted");
    }
    Await([](const Snapshot &q) { return HasText(q, 40, 60, "Moves Required"); }, "the game-over dialog");

    Do("copy");
    const std::string line = "Pimbly board " + id + ": 4 moves (shortest 4), 0 retries - pimbly --board " + id;
    auto until = Clock::now() + std::chrono::seconds(10);
    std::string copied;
    while ((copied = ClipboardClient().Read(x)) != line && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(copied, line) << "Ctrl+C on the dialog copies the result";

    Choose(190, 150, "Back to the Main Menu");
    Await(menu, "\"Back to the Main Menu\": the main menu");

    Choose(255, 5, "Help");
    Await([](const Snapshot &q) { return HasText(q, 88, 25, "Pimbly Help", 8); }, "\"Help\": the help menu");
    // Into the button's left half: the demo's prompt starts just right of
    // it, and a pointer left at the button's right end would cover it.
    Box demo = ButtonBox(160, 115, "Play Demo");
    demo.x1 = (demo.x0 + demo.x1) / 2;
    PointInto(demo);
    Tap(PAD_A);
    Await([](const Snapshot &q) { return HasText(q, 235, 17, "Game Demo"); }, "\"Play Demo\": the demo");
    // Keys count in the demo's waits, not while its text appears.
    Await([](const Snapshot &q) { return HasText(q, 210, 120, "Press 'N' to continue", 5, RED); },
          "the demo's first step waits for N");
    Tap(PAD_X);  // N: on to the next step, the edge face
    // Played to its wait for N (its prompt is the last thing it draws):
    // D, like N, counts only there or in the glide, not while text appears.
    Await([](const Snapshot &q) {
        return HasText(q, 215, 47, "on the top edge.") && HasText(q, 210, 120, "Press 'N' to continue", 5, RED);
    },
          "X is the demo's N: the next step, played to its wait");
    Tap(PAD_LB);  // D: done
    // The help menu by its title or its first line: the pointer is where
    // the demo's glide stopped, perhaps on one of them, never on both.
    Await([](const Snapshot &q) {
        return HasText(q, 88, 25, "Pimbly Help", 8) ||
               HasText(q, 35, 40, "For a brief explanation of the options on the main");
    },
          "LB is the demo's D: the help menu");
    Choose(145, 160, "Done");
    Await(menu, "\"Done\": the main menu");

    // "Puzzle Steps" (4 to 7 on a 4x4 board): 1 is refused, Backspace
    // takes it back, 5 is taken.
    Choose(205, 125, "Puzzle Steps");
    Pull(AXIS_LT);
    Tap(PAD_START);
    Tap(PAD_B);
    Pull(AXIS_RT);
    Tap(PAD_START);
    Await([](const Snapshot &q) { int hx, hy;
        return HasText(q, 223, 143, "5", 5, WHITE) && HasText(q, 208, 98, "Board Size", 5, BLACK, RED) &&
               PointerAt(q, &hx, &hy);  // the field closed: the pointer is back
    },
          "the number field ended with the pad's digits: 5 steps");

    Choose(205, 170, "Exit");
    ASSERT_EQ(ExitStatus(), 0) << ReadFile(dir / "stderr.txt");
    if (!record)
        return;

    ScratchDir replay;
    WriteFile(replay / "game.dat", "3 4\n");
    std::string session = ReadFile(dir / "session.txt");
    EXPECT_NE(session.find("\nkey Enter down\n"), std::string::npos) << "Start, as the key it stands for";
    EXPECT_NE(session.find("\npress\n"), std::string::npos) << "A, as the mouse button";
    WriteFile(replay / "session.txt", session);
    RunResult run = RunGame({.dir = replay.path, .args = {"--script", "session.txt"}});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_FALSE(ReadFile(dir / "last.png").empty());
    EXPECT_EQ(ReadFile(replay / "pimbly-001.png"), ReadFile(dir / "last.png"))
        << "the replay's last snapshot differs from the window's";
}

void Session(bool record)
{
    SCOPED_TRACE(record ? "the recorded session" : "the session on the real clock");
    PadGame g;
    g.Start(record);
    if (!::testing::Test::HasFatalFailure())
        g.PlayEveryScreen();
}

// The two sessions side by side, each in a process of its own: the test's
// text and button checks draw through the game's globals, which threads
// would share. The one on the real clock runs in the child; its failures
// are printed there, and its exit status says whether there were any.
TEST(PadSessions, PlayEveryScreenAndLeaveWithThePadAlone)
{
    NEED_X_TOOLS();
    std::fflush(nullptr);
    pid_t played = fork();
    ASSERT_GE(played, 0);
    if (played == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        Session(false);
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    Session(true);
    // Each of its steps has a deadline of its own: this one is for a hang.
    constexpr int SESSION_S = 300;
    auto until = Clock::now() + std::chrono::seconds(SESSION_S);
    int status = 0;
    pid_t ended = 0;
    while ((ended = waitpid(played, &status, WNOHANG)) == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        kill(played, SIGKILL);
        waitpid(played, &status, 0);
        ADD_FAILURE() << "the session on the real clock did not end in " << SESSION_S << " s";
        return;
    }
    const bool passed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    EXPECT_TRUE(passed) << "the session on the real clock failed (its failures are above), status " << status;
}

}  // namespace
