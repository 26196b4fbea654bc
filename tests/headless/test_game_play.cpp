// test_game_play.cpp — playing the real game headless: solving a board by
// clicking its faces, the game-over dialog, restarts, new boards with their
// confirmation, Hint and Solve.
#include "support/support.h"

using namespace support;

namespace {

// For a board solved in the fewest moves, but after at least one retry.
const char *const RATING1[] = {"You got it in the right number of", "steps, but you needed to start",
                               "over. Can you do the next board on", "your first try? Maybe you should",
                               "just try a more challenging board."};
// For the fewest moves with no retry.
const char *const RATING2[] = {"You got it in the right number of", "steps on your first try. Can you do",
                               "it again on the next board? If so, ", "you may want to try a more",
                               "challenging board."};
// Expected below for 7 moves on a 5-step board.
const char *const RATING4[] = {"You're getting there. Try another ", "board or two, and you might get the",
                               "hang of it."};

// Taking the array by reference lets the compiler supply N, so ratings of three and of five lines
// both work without passing a count.
template <std::size_t N>
void ExpectRating(const Snapshot &snap, const char *const (&lines)[N])
{
    // Lines are 10 pixels apart from y = 90, so the fifth stands at 130, above the buttons at 153.
    for (std::size_t i = 0; i < N; ++i)
        EXPECT_TRUE(HasText(snap, 20, 90 + 10 * int(i), lines[i], 8)) << "rating line " << i;
}

void ExpectGameOver(const Snapshot &snap, int required, int taken, int retried)
{
    EXPECT_TRUE(HasText(snap, 40, 60, "Moves Required"));
    EXPECT_TRUE(HasText(snap, 40, 70, "Moves Taken"));
    EXPECT_TRUE(HasText(snap, 40, 80, "Retries Used"));
    for (int y : {60, 70, 80})
        EXPECT_TRUE(HasText(snap, 111, y, ":"));
    EXPECT_TRUE(HasText(snap, 115, 60, std::to_string(required)));
    EXPECT_TRUE(HasText(snap, 115, 70, std::to_string(taken)));
    EXPECT_TRUE(HasText(snap, 115, 80, std::to_string(retried)));
    EXPECT_TRUE(HasText(snap, 23, 153, "Try a new board", 5, BLACK, RED));
    EXPECT_TRUE(HasText(snap, 107, 153, "Retry this board", 5, BLACK, RED));
    EXPECT_TRUE(HasText(snap, 193, 153, "Back to the Main Menu", 5, BLACK, RED));
}

// The counters under the game screen's buttons.
void ExpectCounters(const Snapshot &snap, int puzzlesteps, int moves, int retried)
{
    EXPECT_TRUE(HasText(snap, 205, 158, "Puzzle Steps"));
    EXPECT_TRUE(HasText(snap, 270, 158, std::to_string(puzzlesteps)));
    EXPECT_TRUE(HasText(snap, 270, 165, std::to_string(moves))) << "moves so far";
    EXPECT_TRUE(HasText(snap, 270, 172, std::to_string(retried))) << "retries";
}

// Returns a bool instead of expecting, because the tests also need to check that the question is
// absent. Both of its lines must be found.
bool IsSureDone(const Snapshot &snap)
{
    return HasText(snap, 64, 80, "Are you sure you want to", 8) &&
           HasText(snap, 72, 90, "give up on this board?", 8);
}

TEST(GamePlay, SolvingByClicksOpensGameOverWithCountsAndRating)
{
    ScratchDir dir;
    WriteFile(dir / "game.dat", "4 5\n");
    // The board has to be known before the clicks can be written. The script below starts with the
    // same seed, and its start.png is compared with this board before anything else is judged.
    std::vector<unsigned> start = FirstBoard(dir, 4, 11);
    auto solution = ShortestSolution(start, 4);
    ASSERT_EQ(solution.size(), 5u) << "a generated board needs exactly the puzzle steps";
    // Two clicks on one face cancel: seven moves for a five-step board.
    auto longer = solution;
    // 5 + 2 = 7 moves. The front click must exist, which the ASSERT above makes sure of.
    longer.insert(longer.begin(), 2, solution.front());

    // One run plays the board three times. A retry puts the same faces back, so the same solution
    // works again; the retry count carries on from game to game, while the move count starts anew.
    RunResult run = RunScript(dir,
                              StartGameScript() + "snap start.png\n" +  //
                                  ClickFaces(solution, 4) +
                                  "move 5 195\nwait 300\nsnap over1.png\n"
                                  "click 107 155\n"  // "Retry this board"
                                  "wait 300\nmove 300 70\nwait 200\nsnap retry.png\n" +
                                  ClickFaces(solution, 4) +
                                  "move 5 195\nwait 300\nsnap over2.png\n"
                                  "key R tap\n"  // "Retry this board" by its key
                                  "wait 300\nmove 300 70\nwait 200\n" +
                                  ClickFaces(longer, 4) +
                                  "move 5 195\nwait 300\nsnap over3.png\n"
                                  "click 23 155\n"  // "Try a new board"
                                  "wait 500\nmove 300 70\nwait 200\nsnap new.png\n",
                              {.seed = 11});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(DecodeBoard(LoadSnapshot(dir / "start.png"), 4), start) << "the runs differ";

    Snapshot over1 = LoadSnapshot(dir / "over1.png");
    ExpectGameOver(over1, 5, 5, 0);
    ExpectRating(over1, RATING2);

    Snapshot retry = LoadSnapshot(dir / "retry.png");
    EXPECT_EQ(DecodeBoard(retry, 4), start);
    ExpectCounters(retry, 5, 0, 1);

    // Same moves as before and one retry more, so the retry alone changes the rating.
    Snapshot over2 = LoadSnapshot(dir / "over2.png");
    ExpectGameOver(over2, 5, 5, 1);
    ExpectRating(over2, RATING1);

    // The two cancelling clicks count as moves although they change nothing on the board.
    Snapshot over3 = LoadSnapshot(dir / "over3.png");
    ExpectGameOver(over3, 5, 7, 2);
    ExpectRating(over3, RATING4);

    // A new board keeps the 5 steps and clears both moves and retries, which stood at 7 and 2.
    Snapshot fresh = LoadSnapshot(dir / "new.png");
    ExpectCounters(fresh, 5, 0, 0);
    std::vector<unsigned> next = DecodeBoard(fresh, 4);
    EXPECT_NE(next, std::vector<unsigned>(4, 0));
    EXPECT_EQ(ShortestSolution(next, 4).size(), 5u);
}

TEST(GamePlay, RestartCountsRetriesAndGivingUpAsksOnlyAfterAMove)
{
    ScratchDir dir;
    WriteFile(dir / "game.dat", "3 4\n");
    std::vector<unsigned> start = FirstBoard(dir, 3, 5);
    std::vector<unsigned> moved = start;
    // The expected board is worked out with the support code's Click. Pixel (33, 33) in the script
    // lies in the top left cell (0, 0).
    Click(moved, 3, 0, 0);

    // The order matters: "Try a new board" is first clicked straight after a restart, with no move
    // standing, and then again after one move, so the same button is seen both without and with
    // the question.
    RunResult run = RunScript(dir,
                              StartGameScript() +
                                  "click 33 33\nwait 150\nmove 300 70\nwait 200\nsnap moved.png\n"
                                  "click 208 10\n"  // "Restart this board"
                                  "wait 300\nmove 300 70\nwait 200\nsnap restart1.png\n"
                                  "click 208 10\nwait 300\nmove 300 70\nwait 200\nsnap restart2.png\n"
                                  "click 208 25\n"  // "Try a new board", no move made: at once
                                  "wait 500\nmove 300 70\nwait 200\nsnap new.png\n"
                                  "click 99 99\nwait 150\n"
                                  "click 208 25\nwait 500\n"  // now it asks
                                  "click 160 78\nkey A tap\nmove 300 190\nwait 300\n"  // neither answers it
                                  "snap sure1.png\n"
                                  "key LShift down\nkey N tap\nkey LShift up\n"
                                  "wait 300\nmove 300 70\nwait 200\nsnap no.png\n"
                                  "click 208 40\nwait 500\n"  // "Back to the Main Menu" asks too
                                  "snap sure2.png\n"
                                  "key Y tap\nwait 800\nsnap menu.png\n",
                              {.seed = 5});
    ASSERT_EQ(run.status, 0) << run.err;

    Snapshot snap = LoadSnapshot(dir / "moved.png");
    EXPECT_EQ(DecodeBoard(snap, 3), moved);
    ExpectCounters(snap, 4, 1, 0);

    // A restart takes the move count back to 0 and adds a retry.
    snap = LoadSnapshot(dir / "restart1.png");
    EXPECT_EQ(DecodeBoard(snap, 3), start);
    ExpectCounters(snap, 4, 0, 1);

    // The retry is counted even though there was no move to undo.
    snap = LoadSnapshot(dir / "restart2.png");
    EXPECT_EQ(DecodeBoard(snap, 3), start) << "a restart without moves leaves the board";
    ExpectCounters(snap, 4, 0, 2);

    snap = LoadSnapshot(dir / "new.png");
    EXPECT_FALSE(IsSureDone(snap));
    ExpectCounters(snap, 4, 0, 0);
    // Kept as the base for the check after "No", since this board is generated during the run and
    // cannot be known earlier.
    std::vector<unsigned> next = DecodeBoard(snap, 3);
    EXPECT_EQ(ShortestSolution(next, 3).size(), 4u);

    // Still open after a click beside the buttons and a key that is not an answer. The N that
    // closes it is sent with Shift held, so the capital letter must work as well.
    snap = LoadSnapshot(dir / "sure1.png");
    EXPECT_TRUE(IsSureDone(snap));
    EXPECT_TRUE(HasText(snap, 133, 103, "Yes", 5, BLACK, RED));
    EXPECT_TRUE(HasText(snap, 173, 103, "No", 5, BLACK, RED));

    // "No" keeps the board and the move made on it.
    Click(next, 3, 1, 1);
    snap = LoadSnapshot(dir / "no.png");
    EXPECT_FALSE(IsSureDone(snap));
    EXPECT_EQ(DecodeBoard(snap, 3), next);
    ExpectCounters(snap, 4, 1, 0);

    // After "No" the move still stands, so leaving for the main menu has to ask as well.
    EXPECT_TRUE(IsSureDone(LoadSnapshot(dir / "sure2.png")));
    snap = LoadSnapshot(dir / "menu.png");
    EXPECT_TRUE(HasText(snap, 208, 8, "Start", 5, BLACK, RED)) << "\"Yes\" goes back to the main menu";
    EXPECT_TRUE(HasText(snap, 245, 182, "Pimbly 1.0"));
}

TEST(GamePlay, HintPlaysOneMoveSolveAllAndAKeyStopsSolve)
{
    ScratchDir dir;
    WriteFile(dir / "game.dat", "4 5\n");
    std::vector<unsigned> start = FirstBoard(dir, 4, 3);

    // Solve is given 6000 ms to finish the four moves left after the hint. The second Solve is cut
    // off after 1000 ms, when one move has been played; these waits depend on the playback's pace
    // and must change with it.
    RunResult run = RunScript(dir,
                              StartGameScript() +
                                  "click 238 55\n"  // "Hint"
                                  "wait 2000\nmove 300 70\nwait 200\nsnap hint.png\n"
                                  "click 268 55\n"  // "Solve"
                                  "wait 6000\nmove 300 70\nwait 200\nsnap solved.png\n"
                                  "click 208 25\n"  // "Try a new board"
                                  "wait 500\nmove 300 70\nwait 200\nsnap new.png\n"
                                  "click 268 55\nwait 1000\n"
                                  "snap solving.png\n"
                                  "key R tap\n"  // "Restart this board" stops the playback
                                  "wait 2000\nmove 300 70\nwait 200\nsnap stopped.png\n"
                                  "click 238 55\n"  // the pointer reaches the panel again
                                  "wait 2000\nmove 300 70\nwait 200\nsnap hint2.png\n",
                              {.seed = 3});
    ASSERT_EQ(run.status, 0) << run.err;

    Snapshot snap = LoadSnapshot(dir / "hint.png");
    std::vector<unsigned> board = DecodeBoard(snap, 4);
    EXPECT_EQ(ShortestSolution(board, 4).size(), 4u) << "a hint is one move of a shortest solution";
    // A remaining length of 4 could also come from several clicks, so each of the 16 single clicks
    // is tried on the start board, and one of them must give the board in the picture.
    bool oneClick = false;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            std::vector<unsigned> after = start;
            Click(after, 4, x, y);
            oneClick = oneClick || after == board;
        }
    EXPECT_TRUE(oneClick) << "the hint made exactly one click";
    // The hint's click is not counted as a move.
    ExpectCounters(snap, 5, 0, 0);

    snap = LoadSnapshot(dir / "solved.png");
    EXPECT_EQ(DecodeBoard(snap, 4), std::vector<unsigned>(4, 0));
    EXPECT_FALSE(HasText(snap, 40, 60, "Moves Required")) << "no game-over after Solve";
    // Played-back moves are not counted either. That is why the click on "Try a new board" that
    // follows in the script needs no answer to a question.
    ExpectCounters(snap, 5, 0, 0);

    std::vector<unsigned> next = DecodeBoard(LoadSnapshot(dir / "new.png"), 4);
    ASSERT_EQ(ShortestSolution(next, 4).size(), 5u);
    // Five steps less one played leaves four. This also proves that the playback was running when
    // R was pressed; otherwise the check on stopped.png would show nothing.
    EXPECT_EQ(ShortestSolution(DecodeBoard(LoadSnapshot(dir / "solving.png"), 4), 4).size(), 4u)
        << "one move played when the key came";

    // The 2000 ms after the key leave time for further moves, so an unchanged board means the
    // playback really ended. The restart counts as a retry although no move was counted.
    snap = LoadSnapshot(dir / "stopped.png");
    EXPECT_EQ(DecodeBoard(snap, 4), next) << "the playback stopped and the board restarted";
    ExpectCounters(snap, 5, 0, 1);

    // Hint works again after a stopped playback: the restarted board needed 5 moves and now needs
    // 4.
    EXPECT_EQ(ShortestSolution(DecodeBoard(LoadSnapshot(dir / "hint2.png"), 4), 4).size(), 4u);
}

}  // namespace
