// test_window_session.cpp — the real game in a real window on a private
// Xvfb, driven by real X input (xdotool): a recorded session replays
// headless to the same snapshot, on a French keymap the key labelled A
// saves the settings, and board IDs go through the title and the X
// clipboard. Skipped where Xvfb or xdotool is missing.
#include <SDL.h>

#include "support/support.h"
#include "support/clipboard.h"
#include "support/xvfb.h"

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

TEST(WindowSession, ARecordedSessionReplaysHeadlessToTheSameSnapshot)
{
    NEED_X_TOOLS();
    Xvfb x;
    ASSERT_TRUE(x.Start());
    ScratchDir played, replayed;
    WriteFile(played / "game.dat", "3 4\n");
    WriteFile(replayed / "game.dat", "3 4\n");
    {
        Running game({.dir = played.path, .args = {"--record", "session.txt"}, .display = x.display});
        ASSERT_TRUE(WindowUp(x)) << "no window";
        // Past the title, "Start", two faces by the keyboard, one by a
        // click (press and release together, as xdotool sends them), a
        // snapshot, then give up and leave.
        // Each step once the game has taken the one before (its last event
        // is in the recording), however long the machine took to deliver it.
        size_t taken = 0;
        for (const char *step : {"key space", "key s", "key Right", "key space", "key Down", "key Return",
                                 "mousemove 200 200 click 1", "key F12", "key b", "key y", "key e"}) {
            x.Run(std::string("xdotool ") + step);
            ASSERT_TRUE(AwaitRecorded(played / "session.txt", &taken)) << step << " never reached the game";
            Pause(400);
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
    Xvfb x;
    ASSERT_TRUE(x.Start());
    x.Run("setxkbmap fr");
    // Key code 24 is where the US keyboard has Q; on AZERTY it bears A.
    std::string map = x.Run("xmodmap -pke");
    if (map.find("keycode  24 = a A") == std::string::npos || map.find("keycode  38 = q Q") == std::string::npos)
        GTEST_SKIP() << "the X server did not take the French keymap";
    ScratchDir dir;
    Running game({.dir = dir.path, .args = {"--settings", dir.path.string()}, .display = x.display});
    ASSERT_TRUE(WindowUp(x)) << "no window";
    x.Run("xdotool key space");  // past the title
    Pause(600);
    x.Run("xdotool key q");  // the key at the US A position: no meaning on the menu
    Pause(600);
    EXPECT_FALSE(fs::exists(dir / "game.dat")) << "the key labelled Q saved the settings";
    x.Run("xdotool key a");  // key code 24: "Save Settings"
    Pause(800);
    EXPECT_TRUE(fs::exists(dir / "game.dat")) << "the key labelled A did not save the settings";
    EXPECT_TRUE(fs::exists(dir / "mouse.dat"));
    x.Run("xdotool key e");  // "Exit"
    EXPECT_EQ(game.Finish(20), 0) << ReadFile(dir / "stderr.txt");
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
    for (int i = 0; i < ms / 50 && (name = WindowName(x)) != want; ++i)
        Pause(50);
    return name;
}

TEST(WindowSession, BoardIdsGoThroughTheTitleAndTheClipboardAndReplay)
{
    NEED_X_TOOLS();
    Xvfb x;
    ASSERT_TRUE(x.Start());
    ScratchDir played, replayed;
    WriteFile(played / "game.dat", "3 4\n");
    WriteFile(replayed / "game.dat", "3 4\n");
    {
        Running game(
            {.dir = played.path, .args = {"--record", "session.txt", "--board", "4-c75b"}, .display = x.display});
        ASSERT_TRUE(WindowUp(x)) << "no window";
        EXPECT_EQ(WindowName(x), "Pimbly") << "the title screen";
        x.Run("xdotool key space");
        EXPECT_EQ(AwaitWindowName(x, "Pimbly - next: board 4-C75B"), "Pimbly - next: board 4-C75B");
        x.Run("xdotool key s");
        EXPECT_EQ(AwaitWindowName(x, "Pimbly - board 4-C75B"), "Pimbly - board 4-C75B");
        x.Run("xdotool key ctrl+c");
        Pause(300);
        EXPECT_EQ(ClipboardClient().Read(x), "4-C75B") << "Ctrl+C puts the ID on the X clipboard";

        x.Run("xdotool key b");  // no move made: straight back to the main menu
        EXPECT_EQ(AwaitWindowName(x, "Pimbly"), "Pimbly");
        {
            // A board that cannot be played: the title says why for a while.
            ClipboardClient offer;
            offer.Offer(x, "3-0");
            Pause(500);
            x.Run("xdotool key ctrl+v");
            const std::string refused = "Pimbly - board ID refused: every face is already out: there is nothing to solve";
            EXPECT_EQ(AwaitWindowName(x, refused), refused);
        }
        EXPECT_EQ(AwaitWindowName(x, "Pimbly", 5000), "Pimbly") << "the note goes";
        ClipboardClient offer;
        offer.Offer(x, "5-7327ED\n");
        Pause(500);
        x.Run("xdotool key ctrl+v");
        EXPECT_EQ(AwaitWindowName(x, "Pimbly - next: board 5-7327ED"), "Pimbly - next: board 5-7327ED");
        x.Run("xdotool key s");
        EXPECT_EQ(AwaitWindowName(x, "Pimbly - board 5-7327ED"), "Pimbly - board 5-7327ED");
        for (const char *step : {"key F12", "key b", "key e"}) {
            x.Run(std::string("xdotool ") + step);
            Pause(400);
        }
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
