// test_quick_input.cpp — the real game headless with input quicker than its
// polling: clicks that act where they were made, keys typed faster than the
// game takes them, and Space or Enter held across a change of board.
#include "support/support.h"

using namespace support;

namespace {

// From the title to the main menu, the pointer resting on the panel.
const char *const TO_MENU = "wait 300\nkey Escape tap\nwait 500\n";

// The counters under the game screen's buttons.
void ExpectCounters(const Snapshot &snap, int moves, int retried)
{
    EXPECT_TRUE(HasText(snap, 270, 165, std::to_string(moves))) << "moves so far";
    EXPECT_TRUE(HasText(snap, 270, 172, std::to_string(retried))) << "retries";
}

// A press and release in the same millisecond and the pointer moved on at
// once: the click belongs where it was made, not where the pointer went.
TEST(QuickInput, AClickActsWhereItWasMadeThoughThePointerMovesOnAtOnce)
{
    ScratchDir dir;
    WriteFile(dir / "game.dat", "3 3\n");
    std::vector<unsigned> start = FirstBoard(dir, 3, 51);
    std::vector<unsigned> flipped = start;
    Click(flipped, 3, 0, 0);

    // On to another face: that face must not be the one flipped.
    RunResult run = RunScript(dir,
                              StartGameScript() +
                                  "move 33 33\npress\nrelease\nmove 165 165\nwait 300\nsnap face.png\n"
                                  // "Restart this board", the pointer gone to an empty row
                                  "move 210 8\npress\nrelease\nmove 300 70\nwait 300\nsnap button.png\n",
                              {.seed = 51});
    ASSERT_EQ(run.status, 0) << run.err;
    Snapshot face = LoadSnapshot(dir / "face.png");
    EXPECT_EQ(DecodeBoard(face, 3), flipped) << "the face under the click flipped, not the one under the pointer";
    ExpectCounters(face, 1, 0);
    Snapshot button = LoadSnapshot(dir / "button.png");
    EXPECT_EQ(DecodeBoard(button, 3), start) << "the button under the click was chosen";
    ExpectCounters(button, 0, 1);

    // The main menu's "Help", the pointer moved off it as the button rose.
    run = RunScript(dir, std::string(TO_MENU) + "move 258 8\npress\nrelease\nmove 310 190\nwait 800\nsnap help.png\n",
                    {.seed = 51});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(HasText(LoadSnapshot(dir / "help.png"), 88, 25, "Pimbly Help", 8)) << "the quick click opened help";
}

// Keys typed faster than the game's loops: every digit reaches the number
// editor once and in order, whether it came right after the hot key that
// opened the editor or in the same millisecond as another.
TEST(QuickInput, DigitsTypedQuicklyAllLandInTheEditor)
{
    struct Case {
        const char *what;
        const char *typing;
    };
    const Case cases[] = {
        {"the hot key, then each key down and up 12 ms after the last",
         "key M down\nkey M up\nwait 12\nkey 7 down\nkey 7 up\nwait 12\nkey 5 down\nkey 5 up\nwait 12\n"
         "key Enter down\nkey Enter up\n"},
        {"the hot key and every key in one millisecond",
         "key M down\nkey M up\nkey 7 down\nkey 7 up\nkey 5 down\nkey 5 up\nkey Enter down\nkey Enter up\n"},
        {"two digits going down in the same millisecond",
         "key M tap\nwait 200\nkey 7 down\nkey 5 down\nwait 60\nkey 7 up\nkey 5 up\nwait 60\nkey Enter tap\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        RunResult run = RunScript(dir, std::string(TO_MENU) + c.typing + "wait 600\nsnap speed.png\n", {.seed = 52});
        ASSERT_EQ(run.status, 0) << run.err;
        Snapshot speed = LoadSnapshot(dir / "speed.png");
        EXPECT_TRUE(HasText(speed, 223, 53, "75", 5, WHITE)) << "the horizontal speed typed";
        EXPECT_TRUE(HasText(speed, 223, 83, "50", 5, WHITE)) << "the vertical speed as it was";
    }
}

// Space or Enter plays a face only when pressed on the board it acts on:
// one held down across a change of board makes no move, not even when let go.
TEST(QuickInput, AFaceKeyHeldAcrossANewBoardMakesNoMove)
{
    ScratchDir dir;
    WriteFile(dir / "game.dat", "3 3\n");
    std::vector<unsigned> start = FirstBoard(dir, 3, 53);
    auto solution = ShortestSolution(start, 3);
    ASSERT_EQ(solution.size(), 3u);

    // Enter goes down while the game-over dialog is open; "Retry this
    // board" by its key; Enter comes up over the face last clicked.
    RunResult run = RunScript(dir,
                              StartGameScript() + ClickFaces(solution, 3) +
                                  "wait 300\nsnap over.png\nkey Enter down\nwait 200\nkey R tap\nwait 300\n"
                                  "snap retry.png\nkey Enter up\nwait 300\nsnap over-released.png\n",
                              {.seed = 53});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(HasText(LoadSnapshot(dir / "over.png"), 40, 60, "Moves Required")) << "the board was solved";
    for (const char *name : {"retry.png", "over-released.png"}) {
        SCOPED_TRACE(name);
        Snapshot snap = LoadSnapshot(dir / name);
        EXPECT_EQ(DecodeBoard(snap, 3), start);
        ExpectCounters(snap, 0, 1);
    }

    // Space holds a face down; "Restart this board" by its key, Space still
    // held; then Space comes up.
    run = RunScript(dir,
                    StartGameScript() +
                        "move 33 33\nwait 100\nkey Space down\nwait 100\nkey R tap\nwait 300\nsnap held.png\n"
                        "key Space up\nwait 300\nsnap released.png\n",
                    {.seed = 53});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char *name : {"held.png", "released.png"}) {
        SCOPED_TRACE(name);
        Snapshot snap = LoadSnapshot(dir / name);
        EXPECT_EQ(DecodeBoard(snap, 3), start);
        ExpectCounters(snap, 0, 1);
    }
}

}  // namespace
