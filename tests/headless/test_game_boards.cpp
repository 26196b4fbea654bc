// test_game_boards.cpp — shared boards in the real game, headless: a
// generated board's ID started with --board plays the same board to the
// same game over, refused IDs end with status 2, the board of the day
// follows the date, and a script's `board` line sets the next "Start".
#include "support/support.h"

using namespace support;

namespace {

// The ID of the board a snapshot shows, worked out here from the pixels:
// bit y * N + x for a smiling face, in hexadecimal without leading zeros.
std::string IdOf(const std::vector<unsigned> &rows, int size)
{
    // Each row fills `size` bits, the top row lowest. In "4-C75B" the last digit B is 1011, so row
    // 0 smiles in columns 0, 1 and 3. A 5x5 board needs 25 bits, which fit an unsigned long even
    // where it has 32.
    unsigned long faces = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (rows[size_t(y)] >> x & 1u)
                faces |= 1ul << (y * size + x);
    // The longest ID here, "5-1FFFFFF", takes nine characters and the terminator. Digits come out
    // in upper case, so IDs compared with this must be written that way.
    char id[16];
    std::snprintf(id, sizeof id, "%d-%lX", size, faces);
    return id;
}

void ExpectCounters(const Snapshot &snap, int puzzlesteps, int moves, int retried)
{
    EXPECT_TRUE(HasText(snap, 270, 158, std::to_string(puzzlesteps))) << "puzzle steps";
    EXPECT_TRUE(HasText(snap, 270, 165, std::to_string(moves))) << "moves so far";
    EXPECT_TRUE(HasText(snap, 270, 172, std::to_string(retried))) << "retries";
}

void ExpectMenuSizeAndSteps(const Snapshot &snap, int size, int steps)
{
    EXPECT_TRUE(HasText(snap, 223, 113, std::to_string(size), 5, WHITE)) << "board size";
    EXPECT_TRUE(HasText(snap, 223, 143, std::to_string(steps), 5, WHITE)) << "puzzle steps";
}

// Stops on the main menu without starting a game, for a test that has things to do there first.
const char *const PAST_TITLE = "wait 300\nkey Escape tap\nwait 500\nmove 310 20\nwait 200\n";

TEST(GameBoards, AGeneratedBoardsIdStartsTheSameGame)
{
    struct Case {
        int size, steps;
        unsigned seed;
    } cases[] = {{3, 5, 21}, {4, 6, 22}, {5, 11, 23}};
    for (const Case &c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.size));
        ScratchDir generated, shared;
        WriteFile(generated / "game.dat", std::to_string(c.size) + " " + std::to_string(c.steps) + "\n");
        WriteFile(shared / "game.dat", "3 3\n");  // the ID brings its own size and steps

        // The solving clicks depend on the board, so this run only photographs it. The next run
        // relies on the same seed and game.dat giving the same board again.
        RunResult run = RunScript(generated, StartGameScript() + "snap game.png\n", {.seed = c.seed});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<unsigned> start = DecodeBoard(LoadSnapshot(generated / "game.png"), c.size);
        auto clicks = ShortestSolution(start, c.size);
        ASSERT_EQ(int(clicks.size()), c.steps);
        // A wrong click first, then the solution: one move more, a retry-free rating.
        clicks.insert(clicks.begin(), 2, clicks.front());
        // The first click now stands three times in a row and two of them cancel: the 5-step case
        // plays 7 clicks and still ends solved. R then retries the board from the game-over
        // dialog.
        const std::string script = StartGameScript() + "snap game.png\n" + ClickFaces(clicks, c.size) +
                                   "move 5 195\nwait 300\nsnap over.png\n"
                                   "key R tap\nwait 300\nmove 300 70\nwait 200\nsnap retry.png\n";
        run = RunScript(generated, script, {.seed = c.seed});
        ASSERT_EQ(run.status, 0) << run.err;

        const std::string id = IdOf(start, c.size);
        // Another seed and another game.dat, so that only the ID can make this run match the
        // generated one.
        run = RunScript(shared, script, {.seed = c.seed + 100, .args = {"--board", id}});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        for (const char *snap : {"game.png", "over.png", "retry.png"})
            EXPECT_EQ(ReadFile(shared / snap), ReadFile(generated / snap))
                << snap << " differs for --board " << id;
        // Equal pictures could still be equally wrong, so the numbers are checked too: a retry
        // clears the moves and counts one.
        ExpectCounters(LoadSnapshot(shared / "game.png"), c.steps, 0, 0);
        ExpectCounters(LoadSnapshot(shared / "retry.png"), c.steps, 0, 1);
    }
}

TEST(GameBoards, RefusedIdsEndTheStartWithStatus2AndTheReason)
{
    // One ID for each reason to refuse. 3FF has ten bits set where a 3x3 board has nine faces; 4-1
    // fits its board, but no set of clicks leads to that single face.
    struct Case {
        const char *id, *reason;
    } cases[] = {
        {"4x9", "not a board ID (the size, a dash and hexadecimal digits, like 4-C75B)"},
        {"4-C7Z", "'Z' is no hexadecimal digit"},
        {"7-1", "there is no board of size 7"},
        {"3-3FF", "more faces than a 3x3 board has (9)"},
        {"4-1", "no clicks make these faces on a 4x4 board: is the ID mistyped?"},
        {"3-0", "every face is already out"},
    };
    for (const Case &c : cases) {
        // A new directory for each case, so a never.png found below can only come from this run.
        ScratchDir dir;
        RunResult run = RunScript(dir, "wait 100\nsnap never.png\n", {.seed = 1, .args = {"--board", c.id}});
        EXPECT_EQ(run.status, 2) << c.id;
        // rfind with position 0 can match only at the very start, so this checks the prefix of the
        // message.
        EXPECT_EQ(run.err.rfind(std::string("pimbly: board ID '") + c.id + "': ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(dir / "never.png")) << c.id << ": the game started";
    }
    ScratchDir dir;
    // The ID is a good one, taken by another test below, so the refusal comes from giving both
    // options.
    RunResult run = RunScript(dir, "wait 100\n", {.seed = 1, .args = {"--board", "4-C75B", "--daily"}});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--board and --daily"), std::string::npos) << run.err;
}

TEST(GameBoards, TheBoardOfTheDayIsTheDatesForTheSavedSizeAndSteps)
{
    // Two players on one day (their own seeds), and the next day.
    auto daily = [](const char *date, unsigned seed, const std::string &extra = "") {
        ScratchDir dir;
        WriteFile(dir / "game.dat", "4 6\n");
        RunResult run = RunScript(dir, StartGameScript() + "snap game.png\n" + extra,
                                  {.seed = seed, .args = {"--daily"}, .env = {std::string("PIMBLY_TODAY=") + date}});
        // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which this lambda,
        // returning the rows, cannot do.
        EXPECT_EQ(run.status, 0) << run.err;
        Snapshot snap = LoadSnapshot(dir / "game.png");
        ExpectCounters(snap, 6, 0, 0);
        std::vector<unsigned> rows = DecodeBoard(snap, 4);
        EXPECT_EQ(ShortestSolution(rows, 4).size(), 6u);
        if (!extra.empty()) {
            EXPECT_NE(DecodeBoard(LoadSnapshot(dir / "new.png"), 4), rows) << "\"Try a new board\" generates";
        }
        return rows;
    };
    std::vector<unsigned> first = daily("2026-12-24", 1, "key T tap\nwait 500\nsnap new.png\n");
    // Only the seed differs from the first run here, and only the date in the line after, so each
    // check varies one thing.
    EXPECT_EQ(daily("2026-12-24", 999), first) << "the same date, the same board";
    EXPECT_NE(daily("2026-12-25", 1), first) << "the next date, another";

    ScratchDir dir;
    // The text has the right form, but February has no 30th: the day itself must be checked, not
    // just the pattern.
    RunResult run = RunGame(
        {.dir = dir.path, .args = {"--headless", "--daily"}, .env = {"PIMBLY_TODAY=2026-02-30"}, .seconds = 30});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("PIMBLY_TODAY is '2026-02-30', not a date YYYY-MM-DD"), std::string::npos) << run.err;
}

TEST(GameBoards, AScriptsBoardLineSetsTheNextStartOnTheMainMenuOnly)
{
    ScratchDir dir;
    WriteFile(dir / "game.dat", "3 4\n");
    RunResult run = RunScript(dir,
                              std::string(PAST_TITLE) +
                                  "board 5-7327ED\nwait 300\nsnap menu.png\n"
                                  "click 208 10\nwait 800\nmove 300 70\nwait 200\nsnap game.png\n"
                                  "board 3-B\nwait 300\n"  // on the game screen: not taken
                                  "key T tap\nwait 800\nmove 300 70\nwait 200\nsnap new.png\n"
                                  "key B tap\nwait 800\nmove 310 20\nwait 200\n"
                                  // Taken, then the size set by hand: "Start" generates.
                                  "board https://example.org/pimbly.html?seed=2&board=4-c75b\nwait 300\nsnap menu2.png\n"
                                  "click 256 112\nwait 300\nclick 206 112\nwait 300\n"
                                  "click 208 10\nwait 800\nmove 300 70\nwait 200\nsnap game2.png\n",
                              {.seed = 4});
    ASSERT_EQ(run.status, 0) << run.err;
    // The whole output is compared: of the three board lines just the one sent on the game screen
    // may complain, and the lower-case ID inside a web address must pass silently.
    EXPECT_EQ(run.err, "pimbly: a board ID is taken on the main menu only\n");

    // The menu leaves the saved 3 and 4 for the ID's size 5 and for 8 steps, a number the ID does
    // not spell out.
    ExpectMenuSizeAndSteps(LoadSnapshot(dir / "menu.png"), 5, 8);
    Snapshot game = LoadSnapshot(dir / "game.png");
    EXPECT_EQ(IdOf(DecodeBoard(game, 5), 5), "5-7327ED");
    ExpectCounters(game, 8, 0, 0);

    Snapshot fresh = LoadSnapshot(dir / "new.png");
    std::vector<unsigned> next = DecodeBoard(fresh, 5);
    EXPECT_NE(IdOf(next, 5), "5-7327ED");
    EXPECT_EQ(ShortestSolution(next, 5).size(), 8u) << "a new board of the shared board's size and steps";
    ExpectCounters(fresh, 8, 0, 0);

    ExpectMenuSizeAndSteps(LoadSnapshot(dir / "menu2.png"), 4, 5);
    std::vector<unsigned> own = DecodeBoard(LoadSnapshot(dir / "game2.png"), 4);
    EXPECT_NE(IdOf(own, 4), "4-C75B");
    // Size 5 allows 6 to 15 steps, so 5 became 6 there, and 6 is still within the 4 to 7 of size
    // 4. Coming back to size 4 does not bring the shared board back.
    EXPECT_EQ(ShortestSolution(own, 4).size(), 6u) << "steps 5 went up to 6 on the way through size 5";
}

TEST(GameBoards, ABoardOutsideTheStepsRangeIsRatedByItsOwnShortestSolution)
{
    // The centre click alone: one step, below the 3 to 7 of a 3x3 board.
    ScratchDir dir;
    // BA is 010 111 010 in rows of three: the centre face and its four neighbours, just what one
    // click at (99, 99) flips.
    RunResult run = RunScript(dir,
                              StartGameScript() + "snap game.png\nclick 99 99\nwait 150\nmove 5 195\nwait 300\n"
                                                  "snap over.png\nkey T tap\nwait 800\nmove 300 70\nwait 200\n"
                                                  "snap new.png\n",
                              {.seed = 8, .args = {"--board", "3-ba"}});
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectCounters(LoadSnapshot(dir / "game.png"), 1, 0, 0);
    Snapshot over = LoadSnapshot(dir / "over.png");
    EXPECT_TRUE(HasText(over, 115, 60, "1")) << "moves required";
    EXPECT_TRUE(HasText(over, 115, 70, "1")) << "moves taken";
    EXPECT_TRUE(HasText(over, 20, 100, "steps on your first try. Can you do", 8)) << "the first-try rating";
    Snapshot fresh = LoadSnapshot(dir / "new.png");
    // The single step belongs to the shared board alone; the generated one has 3, the low end of
    // the range.
    ExpectCounters(fresh, 3, 0, 0);
    EXPECT_EQ(ShortestSolution(DecodeBoard(fresh, 3), 3).size(), 3u) << "the next board is in range";
}

}  // namespace
