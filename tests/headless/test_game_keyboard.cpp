// test_game_keyboard.cpp — the real game headless without a mouse hand:
// solving boards of every size by the arrow keys and Space or Enter, and
// taps and clicks so quick that their press and release come together.
#include "support/support.h"

using namespace support;

namespace {

// Arrow taps that take the pointer from cell (c, r) to (tc, tr).
std::string Walk(int *c, int *r, int tc, int tr)
{
    std::string s;
    for (; *c < tc; ++*c)
        s += "key E0:Right tap\n";
    for (; *c > tc; --*c)
        s += "key E0:Left tap\n";
    for (; *r < tr; ++*r)
        s += "key Keypad5 tap\nkey E0:Down tap\n";  // a key of no meaning between does no harm
    for (; *r > tr; --*r)
        s += "key Up tap\n";  // the keypad's arrow acts as the other
    return s;
}

TEST(GameKeyboard, EveryBoardSizeIsSolvedByArrowsAndSpaceOrEnter)
{
    struct Case {
        int size, steps;
        unsigned seed;
    };
    for (Case c : {Case{3, 4, 21}, Case{4, 6, 22}, Case{5, 8, 23}}) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        ScratchDir dir;
        WriteFile(dir / "game.dat", std::to_string(c.size) + " " + std::to_string(c.steps) + "\n");
        RunResult first = RunScript(dir, StartGameScript() + "snap first.png\n", {.seed = c.seed});
        ASSERT_EQ(first.status, 0) << first.err;
        std::vector<unsigned> start = DecodeBoard(LoadSnapshot(dir / "first.png"), c.size);
        auto solution = ShortestSolution(start, c.size);
        ASSERT_EQ(int(solution.size()), c.steps);

        // The start script leaves the pointer at (300, 70) on the panel: the
        // first arrow goes to the nearest face, in the last column.
        int w = CellWidth(c.size);
        int col = c.size - 1, row = 70 / w;
        std::string script = StartGameScript() + "key E0:Left tap\n";
        // Up more often than there are rows: the pointer stops at the top.
        for (int i = 0; i <= c.size; ++i)
            script += "key E0:Up tap\n";
        row = 0;
        script += "wait 100\nsnap top.png\n";
        for (std::size_t i = 0; i < solution.size(); ++i) {
            script += Walk(&col, &row, solution[i].first, solution[i].second);
            script += i % 2 ? "key Enter tap\n" : "key Space tap\n";
            script += "wait 150\n";
            if (i == 0)
                script += "snap one.png\n";
        }
        script += "wait 300\nsnap over.png\n";
        RunResult run = RunScript(dir, script, {.seed = c.seed});
        ASSERT_EQ(run.status, 0) << run.err;

        Snapshot top = LoadSnapshot(dir / "top.png");
        EXPECT_EQ(DecodeBoard(top, c.size), start) << "arrows alone flip nothing";
        EXPECT_TRUE(HasText(top, 270, 165, "0")) << "no move counted";
        std::vector<unsigned> after = start;
        Click(after, c.size, solution[0].first, solution[0].second);
        Snapshot one = LoadSnapshot(dir / "one.png");
        EXPECT_EQ(DecodeBoard(one, c.size), after) << "Space flipped the face under the pointer";
        EXPECT_TRUE(HasText(one, 270, 165, "1")) << "counted as a move";
        Snapshot over = LoadSnapshot(dir / "over.png");
        EXPECT_TRUE(HasText(over, 40, 60, "Moves Required")) << "the board was solved";
        EXPECT_TRUE(HasText(over, 115, 70, std::to_string(c.steps))) << "moves taken";
    }
}

TEST(GameKeyboard, HeldSpaceShowsThePressedFaceAndMovesWithTheArrows)
{
    ScratchDir dir;
    WriteFile(dir / "game.dat", "3 3\n");
    // Space held over the top middle face; an arrow then moves the press on,
    // as dragging with the button held does, and the release flips the face
    // the pointer ended on.
    RunResult run = RunScript(dir,
                              StartGameScript() +
                                  "key E0:Left tap\nkey E0:Up tap\nkey E0:Left tap\n"  // to (1, 0)
                                  "key Space down\nwait 100\nsnap held.png\n"
                                  "key E0:Down tap\nwait 100\nsnap moved.png\n"
                                  "key Space up\nwait 150\nsnap done.png\n",
                              {.seed = 31});
    ASSERT_EQ(run.status, 0) << run.err;
    RunResult first = RunScript(dir, StartGameScript() + "snap first.png\n", {.seed = 31});
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<unsigned> start = DecodeBoard(LoadSnapshot(dir / "first.png"), 3);
    Snapshot held = LoadSnapshot(dir / "held.png"), moved = LoadSnapshot(dir / "moved.png");
    int w = CellWidth(3);
    // The pressed face is drawn in place of the face: its cell differs from
    // the start board's picture, the others do not.
    auto cellDiffers = [&](const Snapshot &a, const Snapshot &b, int cx, int cy) {
        for (int y = cy * w + 8; y < cy * w + w - 8; ++y)
            for (int x = cx * w + 8; x < cx * w + w - 8; ++x)
                if (a.At(x, y) != b.At(x, y))
                    return true;
        return false;
    };
    Snapshot firstSnap = LoadSnapshot(dir / "first.png");
    EXPECT_TRUE(cellDiffers(held, firstSnap, 1, 0)) << "Space shows the pressed face";
    EXPECT_FALSE(cellDiffers(held, firstSnap, 1, 1));
    EXPECT_FALSE(cellDiffers(moved, firstSnap, 1, 0)) << "the press moved on with the pointer";
    EXPECT_TRUE(cellDiffers(moved, firstSnap, 1, 1));
    for (int cy = 0; cy < 3; ++cy)
        for (int cx = 0; cx < 3; ++cx)
            if (cx != 1 || cy > 1) {
                EXPECT_FALSE(cellDiffers(held, firstSnap, cx, cy) || cellDiffers(moved, firstSnap, cx, cy))
                    << "nothing flips while Space is held: " << cx << "," << cy;
            }
    std::vector<unsigned> after = start;
    Click(after, 3, 1, 1);
    EXPECT_EQ(DecodeBoard(LoadSnapshot(dir / "done.png"), 3), after) << "the release flips the face under it";
}

TEST(GameKeyboard, TapsAndClicksWithNoTimeBetweenAreSeen)
{
    ScratchDir dir;
    WriteFile(dir / "game.dat", "3 3\n");
    RunResult first = RunScript(dir, StartGameScript() + "snap first.png\n", {.seed = 41});
    ASSERT_EQ(first.status, 0) << first.err;
    std::vector<unsigned> start = DecodeBoard(LoadSnapshot(dir / "first.png"), 3);
    // "Start" by its key, then a face and "Restart this board" by the
    // mouse, each press and release in the same millisecond.
    RunResult run = RunScript(dir,
                              "wait 300\nkey Escape down\nkey Escape up\nwait 500\n"
                              "key S down\nkey S up\nwait 800\nmove 300 70\nwait 200\nsnap game.png\n"
                              "move 33 33\npress\nrelease\nwait 300\nsnap clicked.png\n"
                              "move 210 8\npress\nrelease\nwait 300\nsnap restarted.png\n",
                              {.seed = 41});
    ASSERT_EQ(run.status, 0) << run.err;
    Snapshot game = LoadSnapshot(dir / "game.png");
    ASSERT_TRUE(HasText(game, 205, 165, "Moves So Far")) << "the quick S started a game";
    EXPECT_EQ(DecodeBoard(game, 3), start);
    std::vector<unsigned> after = start;
    Click(after, 3, 0, 0);
    Snapshot clicked = LoadSnapshot(dir / "clicked.png");
    EXPECT_EQ(DecodeBoard(clicked, 3), after) << "the quick click flipped the face";
    EXPECT_TRUE(HasText(clicked, 270, 165, "1"));
    Snapshot restarted = LoadSnapshot(dir / "restarted.png");
    EXPECT_EQ(DecodeBoard(restarted, 3), start) << "the quick click chose the button";
    EXPECT_TRUE(HasText(restarted, 270, 172, "1")) << "one retry";
}

}  // namespace
