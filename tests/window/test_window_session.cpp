// test_window_session.cpp — the real game in a real window on a private
// Xvfb, driven by real X input (xdotool): a recorded session replays
// headless to the same snapshot, on a French keymap the key labelled A
// saves the settings, and board IDs go through the title and the X
// clipboard. Skipped where Xvfb or xdotool is missing.
#include <SDL.h>

#include <cstdio>
#include <optional>

#include "support/support.h"
#include "support/clipboard.h"
#include "support/xvfb.h"
#include "support/xvfb_screen.h"

using namespace support;

namespace {

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Waits (up to a generous deadline) for the recording to gain a key's or a
// button's press or a snapshot (F12) past line `*taken`; `*taken` is then
// that line's number.
bool AwaitRecorded(const fs::path &recording, size_t *taken)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    do {
        std::string text = ReadFile(recording);
        size_t lines = 0, at = 0, pressed = 0;
        for (size_t end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
            ++lines;
            std::string line = text.substr(at, end - at);
            bool press = line == "press" || line == "rpress" || line.rfind("snap ", 0) == 0 ||
                         (line.size() > 5 && line.compare(line.size() - 5, 5, " down") == 0);
            if (lines > *taken && press)
                pressed = lines;
        }
        if (pressed) {
            *taken = pressed;
            return true;
        }
        Pause(10);
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// How long a test waits for the game to get somewhere before it says it never did.
constexpr int EVENT_SECONDS = 20;

// Part of page 0 (its pixels, inclusive).
struct Area {
    int x0, y0, x1, y1;
};
constexpr Area PANEL = {205, 2, 318, 198};   // the menus' side: the main menu's and the game's differ
constexpr Area BOARD = {0, 0, 199, 199};     // the faces and the pointer over them
constexpr Area MOVES = {268, 163, 300, 171};  // "Moves So Far"'s count
constexpr Area ASKED = {60, 75, 200, 115};    // where the give-up question goes, over the board

// The game window's picture as the X server shows it, from Xvfb's screen
// file, where xdotool says the window is.
struct Screen : support::XvfbScreen {
    bool Open(const Xvfb &x)
    {
        if (!XvfbScreen::Open(x.fbdir))
            return false;
        std::string where = x.Run("xdotool search --name '^Pimbly' getwindowgeometry");
        size_t at = where.find("Position: "), dims = where.find("Geometry: ");
        return at != std::string::npos && dims != std::string::npos &&
               std::sscanf(where.c_str() + at, "Position: %d,%d", &originX, &originY) == 2 &&
               std::sscanf(where.c_str() + dims, "Geometry: %dx%d", &width, &height) == 2 && width >= 320 &&
               height >= 200;
    }
    uint64_t Digest(const Area &a) const { return XvfbScreen::Digest(a.x0, a.y0, a.x1, a.y1); }
    // Waits (up to EVENT_SECONDS) for the title to wait for a key.
    bool AwaitTitle() const
    {
        return WaitUntil([&] { return ShowsText(TITLE_PROMPT); }, EVENT_SECONDS);
    }
    // Waits (up to EVENT_SECONDS) for `a` to show something else than `before`.
    bool AwaitChange(const Area &a, uint64_t before) const
    {
        return WaitUntil([&] { return Digest(a) != before; }, EVENT_SECONDS);
    }
};

// `session`, recorded in the window in `played`, run headless in `replayed`:
// it ends well and its snapshot is the window's, byte for byte.
void ExpectReplaysToTheSameSnapshot(const ScratchDir &played, const ScratchDir &replayed, const std::string &session)
{
    WriteFile(replayed / "session.txt", session);
    RunResult run = RunGame({.dir = replayed.path, .args = {"--script", "session.txt"}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(replayed / "pimbly-001.png"), ReadFile(played / "pimbly-001.png"))
        << "the replay's snapshot differs from the window's";
}

// The game window's title, as the X server has it.
std::string WindowName(const Xvfb &x)
{
    std::string name = x.Run("xdotool search --name '^Pimbly' getwindowname");
    return name.empty() ? name : name.substr(0, name.find('\n'));
}

// Waits up to `ms` for the title to become `want`; the title it found.
std::string AwaitWindowName(const Xvfb &x, const std::string &want, int ms = 2000)
{
    std::string name;
    WaitUntil([&] { return (name = WindowName(x)) == want; }, ms / 1000.0);
    return name;
}

// Waits (up to EVENT_SECONDS) for the title to start with `start`.
bool AwaitTitleStarting(const Xvfb &x, const std::string &start)
{
    return WaitUntil([&] { return WindowName(x).rfind(start, 0) == 0; }, EVENT_SECONDS);
}

TEST(WindowSession, ARecordedSessionReplaysHeadlessToTheSameSnapshot)
{
    NEED_X_TOOLS();
    ScratchDir fb;
    Xvfb x;
    x.fbdir = fb.path.string();
    ASSERT_TRUE(x.Start());
    ScratchDir played, replayed;
    WriteFile(played / "game.dat", "3 4\n");
    WriteFile(replayed / "game.dat", "3 4\n");
    {
        Running game({.dir = played.path, .args = {"--record", "session.txt"}, .display = x.display});
        ASSERT_TRUE(WindowTakesKeys(x, game.pid)) << "no window";
        Screen screen;
        ASSERT_TRUE(screen.Open(x)) << "the server's screen file, or the window's place on it";
        ASSERT_TRUE(screen.AwaitTitle()) << "the title never asked for a key";
        // Past the title, "Start", two faces by the keyboard, one by a
        // click (press and release together, as xdotool sends them), a
        // snapshot, then give up and leave.
        // Each step once the game has taken the one before: its event is in
        // the recording, and the window shows what it did (a new screen
        // takes no key made before it; a snapshot is of the screen at the
        // press), however long the machine took.
        struct Step {
            const char *input;
            std::optional<Area> shows;  // where the window shows it done
            const char *titled;         // or the title's start that says so
            const char *done;
        };
        const Step steps[] = {
            {"key space", PANEL, nullptr, "the main menu"},
            {"key s", std::nullopt, "Pimbly - board ", "the game screen"},
            {"key Right", BOARD, nullptr, "the pointer on the next face"},
            {"key space", MOVES, nullptr, "the first move"},
            {"key Down", BOARD, nullptr, "the pointer on the face below"},
            {"key Return", MOVES, nullptr, "the second move"},
            {"mousemove 200 200 click 1", MOVES, nullptr, "the third move"},
            {"key F12", std::nullopt, nullptr, "the snapshot"},  // written at the press: its line is recorded
            {"key b", ASKED, nullptr, "the give-up question"},
            {"key y", PANEL, nullptr, "the main menu again"},
            {"key e", std::nullopt, nullptr, "the end"},  // Finish waits for it
        };
        size_t taken = 0;
        for (const Step &step : steps) {
            uint64_t before = step.shows ? screen.Digest(*step.shows) : 0;
            x.Run(std::string("xdotool ") + step.input);
            ASSERT_TRUE(AwaitRecorded(played / "session.txt", &taken)) << step.input << " never reached the game";
            if (step.shows) {
                ASSERT_TRUE(screen.AwaitChange(*step.shows, before)) << step.input << ": never showed " << step.done;
            }
            if (step.titled) {
                ASSERT_TRUE(AwaitTitleStarting(x, step.titled)) << step.input << ": no title for " << step.done;
            }
        }
        ASSERT_EQ(game.Finish(30), 0) << ReadFile(played / "stderr.txt");
    }
    std::string session = ReadFile(played / "session.txt");
    ASSERT_NE(session.find("\nseed "), std::string::npos) << session;
    ASSERT_NE(session.find("\nsnap pimbly-001.png\n"), std::string::npos) << session;
    Snapshot window = LoadSnapshot(played / "pimbly-001.png");
    ASSERT_TRUE(HasText(window, 205, 165, "Moves So Far")) << "the snapshot is of the game screen";
    EXPECT_TRUE(HasText(window, 270, 165, "3")) << "three moves";

    ExpectReplaysToTheSameSnapshot(played, replayed, session);
}

TEST(WindowSession, OnAFrenchKeymapTheKeyLabelledASavesTheSettings)
{
    NEED_X_TOOLS();
    if (!HaveTool("setxkbmap") || !HaveTool("xmodmap"))
        GTEST_SKIP() << "needs setxkbmap (Debian package x11-xkb-utils) and xmodmap (x11-xserver-utils)";
    ScratchDir fb;
    Xvfb x;
    x.fbdir = fb.path.string();
    ASSERT_TRUE(x.Start());
    x.Run("setxkbmap fr");
    // Key code 24 is where the US keyboard has Q; on AZERTY it bears A.
    std::string map = x.Run("xmodmap -pke");
    if (map.find("keycode  24 = a A") == std::string::npos || map.find("keycode  38 = q Q") == std::string::npos)
        GTEST_SKIP() << "the X server did not take the French keymap";
    ScratchDir dir;
    Running game({.dir = dir.path, .args = {"--settings", dir.path.string()}, .display = x.display});
    ASSERT_TRUE(WindowTakesKeys(x, game.pid)) << "no window";
    Screen screen;
    ASSERT_TRUE(screen.Open(x)) << "the server's screen file, or the window's place on it";
    ASSERT_TRUE(screen.AwaitTitle()) << "the title never asked for a key";
    uint64_t title = screen.Digest(PANEL);
    x.Run("xdotool key space");  // past the title
    ASSERT_TRUE(screen.AwaitChange(PANEL, title)) << "the main menu never showed";
    x.Run("xdotool key q");  // the key at the US A position: no meaning on the menu
    Pause(600);  // for the save it must not make
    EXPECT_FALSE(fs::exists(dir / "game.dat")) << "the key labelled Q saved the settings";
    x.Run("xdotool key a");  // key code 24: "Save Settings"
    WaitUntil([&] { return fs::exists(dir / "game.dat") && fs::exists(dir / "mouse.dat"); }, EVENT_SECONDS);
    EXPECT_TRUE(fs::exists(dir / "game.dat")) << "the key labelled A did not save the settings";
    EXPECT_TRUE(fs::exists(dir / "mouse.dat"));
    x.Run("xdotool key e");  // "Exit"
    EXPECT_EQ(game.Finish(20), 0) << ReadFile(dir / "stderr.txt");
}

// Waits (up to EVENT_SECONDS) for `file` to hold `text`; whether it came.
bool AwaitSaid(const fs::path &file, const std::string &text)
{
    return WaitUntil([&] { return ReadFile(file).find(text) != std::string::npos; }, EVENT_SECONDS);
}

// Waits (up to EVENT_SECONDS) for another program on the display to read
// `text` from the clipboard: the offer is up.
bool AwaitClipboard(const Xvfb &x, const std::string &text)
{
    return WaitUntil([&] { return ClipboardClient().Read(x) == text; }, EVENT_SECONDS);
}

TEST(WindowSession, BoardIdsGoThroughTheTitleAndTheClipboardAndReplay)
{
    NEED_X_TOOLS();
    ScratchDir fb;
    Xvfb x;
    x.fbdir = fb.path.string();
    ASSERT_TRUE(x.Start());
    ScratchDir played, replayed;
    WriteFile(played / "game.dat", "3 4\n");
    WriteFile(replayed / "game.dat", "3 4\n");
    {
        Running game(
            {.dir = played.path, .args = {"--record", "session.txt", "--board", "4-c75b"}, .display = x.display});
        ASSERT_TRUE(WindowTakesKeys(x, game.pid)) << "no window";
        Screen screen;
        ASSERT_TRUE(screen.Open(x)) << "the server's screen file, or the window's place on it";
        ASSERT_TRUE(screen.AwaitTitle()) << "the title never asked for a key";
        EXPECT_EQ(WindowName(x), "Pimbly") << "the title screen";
        x.Run("xdotool key space");
        EXPECT_EQ(AwaitWindowName(x, "Pimbly - next: board 4-C75B"), "Pimbly - next: board 4-C75B");
        x.Run("xdotool key s");
        EXPECT_EQ(AwaitWindowName(x, "Pimbly - board 4-C75B"), "Pimbly - board 4-C75B");
        x.Run("xdotool key ctrl+c");
        EXPECT_TRUE(AwaitSaid(played / "stderr.txt", "pimbly: copied board 4-C75B\n")) << "Ctrl+C never reached the game";
        EXPECT_EQ(ClipboardClient().Read(x), "4-C75B") << "Ctrl+C puts the ID on the X clipboard";

        x.Run("xdotool key b");  // no move made: straight back to the main menu
        EXPECT_EQ(AwaitWindowName(x, "Pimbly"), "Pimbly");
        {
            // A board that cannot be played: the title says why for a while.
            ClipboardClient offer;
            offer.Offer(x, "3-0");
            ASSERT_TRUE(AwaitClipboard(x, "3-0")) << "the offer never reached the clipboard";
            x.Run("xdotool key ctrl+v");
            const std::string refused = "Pimbly - board ID refused: every face is already out: there is nothing to solve";
            EXPECT_EQ(AwaitWindowName(x, refused), refused);
        }
        // The next offer is made while the note shows: the game reads the
        // clipboard only at a paste.
        ClipboardClient offer;
        offer.Offer(x, "5-7327ED\n");
        EXPECT_EQ(AwaitWindowName(x, "Pimbly", 5000), "Pimbly") << "the note goes";
        ASSERT_TRUE(AwaitClipboard(x, "5-7327ED\n")) << "the offer never reached the clipboard";
        x.Run("xdotool key ctrl+v");
        EXPECT_EQ(AwaitWindowName(x, "Pimbly - next: board 5-7327ED"), "Pimbly - next: board 5-7327ED");
        x.Run("xdotool key s");
        EXPECT_EQ(AwaitWindowName(x, "Pimbly - board 5-7327ED"), "Pimbly - board 5-7327ED");
        x.Run("xdotool key F12");
        EXPECT_TRUE(AwaitSaid(played / "stderr.txt", "pimbly: wrote ")) << "F12 wrote no snapshot";
        x.Run("xdotool key b");  // no move made: straight back to the main menu
        EXPECT_EQ(AwaitWindowName(x, "Pimbly"), "Pimbly");
        x.Run("xdotool key e");
        ASSERT_EQ(game.Finish(30), 0) << ReadFile(played / "stderr.txt");
    }
    std::string session = ReadFile(played / "session.txt");
    EXPECT_NE(session.find("\nboard 4-c75b\n"), std::string::npos) << session;
    EXPECT_NE(session.find("\nboard 5-7327ED\n"), std::string::npos) << session;
    Snapshot window = LoadSnapshot(played / "pimbly-001.png");
    EXPECT_TRUE(HasText(window, 270, 158, "8")) << "the pasted board's steps";

    ExpectReplaysToTheSameSnapshot(played, replayed, session);
}

}  // namespace
