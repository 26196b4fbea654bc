// test_board_ids.cpp — board IDs in the engine: the format, round trips of
// generated boards for every size, each reason an ID is refused, the next
// board of the main menu, the board of the day, and the platform's side
// (texts handed in, the date).
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board.h"
#include "platform/testhooks.h"
#include "platform/platform.h"
#include "solutions.h"

namespace {

void ClearBoard()
{
    for (int r = 0; r < 5; ++r)
        board[r] = startboard[r] = clicked[r] = startclicked[r] = 0;
}

// Clicks the shortest solution the game finds, one face at a time.
int PlayShortestSolution()
{
    int moves = 0;
    while (GetMinSteps() != 0) {
        int row = 0;
        while (solution[row] == 0)
            ++row;
        int col = 0;
        while (!((solution[row] >> col) & 1))
            ++col;
        Change(col, row);
        ++moves;
    }
    return moves;
}

class Boards : public testing::Test {
protected:
    void SetUp() override
    {
        Platform_ResetBoards();
        ForgetNextBoard();  // no board left waiting by the test before
        boardsize = 3;
        steps = 3;
        ClearBoard();
    }
    void TearDown() override { Platform_ResetBoards(); }
};

TEST_F(Boards, IdsNameTheStartFacesBitByBit)
{
    struct Case {
        unsigned size;
        uint16_t rows[5];
        const char *id;
    } cases[] = {
        {3, {3, 1, 0}, "3-B"},            // the top-left click: bits 0, 1, 3
        {3, {2, 7, 2}, "3-BA"},           // the centre click
        {3, {2, 0, 0}, "3-2"},            // column 1, row 0: bit 1
        {3, {0, 1, 0}, "3-8"},            // column 0, row 1: bit 3
        {3, {0, 0, 4}, "3-100"},          // the last face, bit 8
        {4, {0, 0, 8, 12}, "4-C800"},     // the bottom-right click: bits 11, 14, 15
        {4, {11, 5, 7, 12}, "4-C75B"},    // the README's example
        {5, {3, 1, 0, 16, 24}, "5-1880023"},  // the clicks at two far corners
        {5, {31, 31, 31, 31, 31}, "5-1FFFFFF"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GetBoardId(c.size, c.rows), c.id);
        SharedBoard shared;
        std::string why;
        ASSERT_TRUE(ReadBoardId(c.id, &shared, &why)) << c.id << ": " << why;
        EXPECT_EQ(shared.size, c.size);
        for (unsigned r = 0; r < 5; ++r)
            EXPECT_EQ(shared.rows[r], c.rows[r]) << c.id << " row " << r;
    }
    // Bits past the size are no part of the board.
    const uint16_t wide[5] = {0xFF, 0, 0, 0, 0xFF};
    EXPECT_EQ(GetBoardId(3, wide), "3-7");
}

TEST_F(Boards, EveryGeneratedBoardComesBackFromItsId)
{
    for (unsigned size = 3; size <= 5; ++size)
        for (int want = minsteps[size]; want <= maxsteps[size]; ++want)
            for (unsigned seed = 1; seed <= 12; ++seed) {
                boardsize = uint16_t(size);
                steps = uint16_t(want);
                SeedRandom(seed * 7919 + size);
                NewGame();
                const std::string id = GetBoardId(size, startboard);
                uint16_t generated[5];
                for (int r = 0; r < 5; ++r)
                    generated[r] = startboard[r];

                // Handed in as a player would (lower case, blanks around), taken
                // by the main menu, then played from "Start".
                ClearBoard();
                boardsize = 3;
                steps = 3;
                std::string lower = id;
                for (char &ch : lower)
                    ch = char(std::tolower(static_cast<unsigned char>(ch)));
                ASSERT_TRUE(I_RequestBoard(" " + lower + "\n"));
                ASSERT_TRUE(TakeBoardRequest()) << id << ": " << I_BoardNote();
                EXPECT_EQ(boardsize, size) << id;
                EXPECT_EQ(steps, want) << id << ": its shortest solution";
                EXPECT_EQ(I_BoardLabel(), "next: board " + id);
                StartBoard();
                EXPECT_EQ(I_BoardId(), id);
                EXPECT_EQ(I_BoardLabel(), "board " + id);
                for (int r = 0; r < 5; ++r) {
                    ASSERT_EQ(startboard[r], generated[r]) << id << " row " << r;
                    ASSERT_EQ(board[r], generated[r]) << id << " row " << r;
                }
                EXPECT_EQ(GetMinSteps(), want) << id;
                EXPECT_EQ(PlayShortestSolution(), want) << id;
                EXPECT_EQ(CheckGameOver(), 1) << id;
                // "Retry this board" gives the same board back.
                ResetBoard();
                for (int r = 0; r < 5; ++r)
                    EXPECT_EQ(board[r], generated[r]) << id << " row " << r;
                TakeBoardRequest();  // back on the menu: nothing next
            }
}

// Of the 3x3 boards every one can be made; of the 4x4 boards one in 16,
// the null patterns taking four degrees of freedom.
TEST_F(Boards, EveryBoardThatClicksCanMakeIsTakenAndNoOther)
{
    for (unsigned size : {3u, 4u}) {
        std::map<uint32_t, int> fewest;  // faces made -> fewest clicks that make them
        for (uint32_t pattern = 0; pattern < (1u << (size * size)); ++pattern) {
            ClearBoard();
            boardsize = uint16_t(size);
            for (unsigned k = 0; k < size * size; ++k)
                if (pattern >> k & 1u)
                    Change(int(k % size), int(k / size));
            uint32_t faces = 0;
            for (unsigned k = 0; k < size * size; ++k)
                faces |= uint32_t(board[k / size] >> (k % size) & 1u) << k;
            int clicks = std::popcount(pattern);
            auto [at, fresh] = fewest.emplace(faces, clicks);
            if (!fresh && clicks < at->second)
                at->second = clicks;
        }
        EXPECT_EQ(fewest.size(), size == 3 ? 512u : 4096u);
        unsigned taken = 0;
        for (uint32_t faces = 1; faces < (1u << (size * size)); ++faces) {
            char id[16];
            std::snprintf(id, sizeof id, "%u-%X", size, unsigned(faces));
            SharedBoard shared;
            std::string why;
            bool ok = ReadBoardId(id, &shared, &why);
            ASSERT_EQ(ok, fewest.count(faces) == 1) << id << ": " << why;
            if (!ok)
                continue;
            ++taken;
            // The clicks it found make these faces, and its steps are the
            // fewest clicks that do.
            ClearBoard();
            for (unsigned y = 0; y < size; ++y)
                for (unsigned x = 0; x < size; ++x)
                    if (shared.clicks[y] >> x & 1u)
                        Change(int(x), int(y));
            for (unsigned y = 0; y < size; ++y)
                ASSERT_EQ(board[y], shared.rows[y]) << id;
            ASSERT_EQ(shared.required, fewest[faces]) << id;
        }
        EXPECT_EQ(taken, (size == 3 ? 512u : 4096u) - 1) << "all but the solved board";
    }
}

TEST_F(Boards, RefusedIdsSayWhy)
{
    struct Case {
        const char *text;
        const char *reason;  // a part of the words given
    } cases[] = {
        {"", "no board ID given"},
        {"   ", "no board ID given"},
        {"4", "the size, a dash and hexadecimal digits"},
        {"4-", "the size, a dash and hexadecimal digits"},
        {"-9F", "the size, a dash and hexadecimal digits"},
        {"x-1", "the size, a dash and hexadecimal digits"},
        {"4 - C75B", "the size, a dash and hexadecimal digits"},
        {"4-C75G", "'G' is no hexadecimal digit"},
        {"4-C7-5B", "'-' is no hexadecimal digit"},
        {"2-1", "no board of size 2"},
        {"6-1", "no board of size 6"},
        {"99999999999-1", "no board of size 99999999999"},
        {"3-200", "more faces than a 3x3 board has (9)"},
        {"4-1C75B", "more faces than a 4x4 board has (16)"},
        {"5-2000000", "more faces than a 5x5 board has (25)"},
        {"3-1000000000000000000001", "more faces than a 3x3 board has"},
        {"3-0", "every face is already out"},
        {"5-0000", "every face is already out"},
        {"4-9F3A", "no clicks make these faces on a 4x4 board"},
        {"4-1", "no clicks make these faces"},
        {"5-1", "no clicks make these faces on a 5x5 board"},
    };
    for (const Case &c : cases) {
        SharedBoard shared;
        shared.size = 77;
        std::string why;
        EXPECT_FALSE(ReadBoardId(c.text, &shared, &why)) << "'" << c.text << "'";
        EXPECT_NE(why.find(c.reason), std::string::npos) << "'" << c.text << "': " << why;
        EXPECT_EQ(shared.size, 77) << "a refused ID leaves nothing behind";
    }
}

TEST_F(Boards, CaseBlanksAndLeadingZerosNameTheSameBoard)
{
    SharedBoard canonical, other;
    std::string why;
    ASSERT_TRUE(ReadBoardId("4-C75B", &canonical, &why)) << why;
    // A link ending in the ID too: the game reads what the platform finds in it.
    for (const char *text : {"4-c75b", "\t4-C75B \r\n", "04-000C75B", "pimbly.html#board=4-C75B"}) {
        ASSERT_TRUE(ReadBoardId(text, &other, &why)) << text << ": " << why;
        EXPECT_EQ(other.size, canonical.size) << text;
        EXPECT_EQ(GetBoardId(other.size, other.rows), "4-C75B") << text;
        EXPECT_EQ(other.required, canonical.required) << text;
    }
}

TEST_F(Boards, ARefusedIdOnTheMenuChangesNothing)
{
    boardsize = 4;
    steps = 6;
    ASSERT_TRUE(I_RequestBoard("3-0"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TakeBoardRequest());
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "pimbly: board ID '3-0': every face is already out: there is nothing to solve\n");
    EXPECT_EQ(boardsize, 4);
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(I_BoardLabel(), "");
    EXPECT_EQ(I_BoardNote(), "board ID refused: every face is already out: there is nothing to solve");
    // A board taken after it clears the note.
    ASSERT_TRUE(I_RequestBoard("3-B"));
    ASSERT_TRUE(TakeBoardRequest());
    EXPECT_EQ(I_BoardNote(), "");
}

// Back on the main menu the title still names the board just played when
// the first request is taken: a refusal must outlast the menu's new title.
TEST_F(Boards, ARefusalKeepsItsNoteWhenTheMenuRetitles)
{
    TakeBoardRequest();
    I_SetBoard("3-B", "board 3-B");
    ASSERT_TRUE(I_RequestBoard("3-0"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(TakeBoardRequest());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(I_BoardLabel(), "");
    EXPECT_EQ(I_BoardNote(), "board ID refused: every face is already out: there is nothing to solve");
}

TEST_F(Boards, ABoardOutsideTheStepsRangeIsPlayedAsItIsThenTheNextIsGenerated)
{
    // The centre click alone: one step, where a 3x3 board's range is 3 to 7.
    ASSERT_TRUE(I_RequestBoard("3-BA"));
    ASSERT_TRUE(TakeBoardRequest());
    EXPECT_EQ(steps, 1);
    StartBoard();
    EXPECT_EQ(GetMinSteps(), 1);
    EXPECT_EQ(I_BoardId(), "3-BA");

    // "Try a new board": a generated board of the size, steps in range.
    SeedRandom(5);
    NewBoard();
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(GetMinSteps(), 3);
    EXPECT_EQ(I_BoardId(), GetBoardId(3, startboard));
    EXPECT_EQ(I_BoardLabel(), "board " + GetBoardId(3, startboard));
}

TEST_F(Boards, TheNextBoardIsForgottenOrReplacedAndTakenOnlyOnTheMenu)
{
    ASSERT_TRUE(I_RequestBoard("4-C75B"));
    ASSERT_TRUE(I_RequestBoard("5-7327ED"));  // the newer one wins
    ASSERT_TRUE(TakeBoardRequest());
    EXPECT_EQ(boardsize, 5);
    EXPECT_EQ(I_BoardLabel(), "next: board 5-7327ED");
    EXPECT_FALSE(TakeBoardRequest()) << "taken once";
    EXPECT_EQ(I_BoardLabel(), "next: board 5-7327ED") << "still next";

    // The player sets the size by hand: "Start" generates.
    ForgetNextBoard();
    EXPECT_EQ(I_BoardLabel(), "");
    steps = 6;
    SeedRandom(3);
    StartBoard();
    EXPECT_NE(I_BoardId(), "5-7327ED");
    EXPECT_EQ(GetMinSteps(), 6);

    // On the game screen nothing is taken, nor kept for later.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(I_RequestBoard("4-C75B"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("main menu only"), std::string::npos);
    EXPECT_EQ(I_BoardNote(), "a board ID is taken on the main menu only");
    EXPECT_FALSE(TakeBoardRequest());
    EXPECT_EQ(boardsize, 5);

    // A label handed in with the board names it.
    ASSERT_TRUE(I_RequestBoard("4-C75B", "board of the day, 2026-12-24"));
    ASSERT_TRUE(TakeBoardRequest());
    EXPECT_EQ(I_BoardLabel(), "next: board of the day, 2026-12-24");
    StartBoard();
    EXPECT_EQ(I_BoardLabel(), "board of the day, 2026-12-24");
    EXPECT_EQ(I_BoardId(), "4-C75B");
}

TEST_F(Boards, TheBoardOfTheDayDependsOnTheDateAndLeavesEverythingAsItWas)
{
    for (unsigned size = 3; size <= 5; ++size) {
        boardsize = uint16_t(size);
        steps = uint16_t(minsteps[size] + 1);
        SeedRandom(1234);
        for (int r = 0; r < 5; ++r)
            board[r] = clicked[r] = uint16_t(r + 1);
        std::string today = GetDailyBoardId(20261224);
        EXPECT_EQ(GetDailyBoardId(20261224), today) << "the same day, the same board";
        EXPECT_NE(GetDailyBoardId(20261225), today) << "the next day, another";

        SharedBoard shared;
        std::string why;
        ASSERT_TRUE(ReadBoardId(today, &shared, &why)) << why;
        EXPECT_EQ(shared.size, size);
        EXPECT_EQ(shared.required, steps) << "generated for the steps set";

        // The generator and the menu's board are as they were.
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(board[r], r + 1);
            EXPECT_EQ(clicked[r], r + 1);
        }
        int next = RandomNumber();
        SeedRandom(1234);
        EXPECT_EQ(next, RandomNumber());
    }
    // Dates apart give boards apart: a month of 4x4 boards of 5 steps.
    boardsize = 4;
    steps = 5;
    std::set<std::string> month;
    for (unsigned day = 1; day <= 31; ++day)
        month.insert(GetDailyBoardId(20270100 + day));
    EXPECT_GT(month.size(), 25u);
}

TEST(BoardTexts, AnIdOrALinkEndingInOne)
{
    struct Case {
        const char *text, *id;
    } cases[] = {
        {"4-C75B", "4-C75B"},
        {"  4-c75b\r\n", "4-c75b"},
        {"https://example.org/pimbly.html#board=4-C75B", "4-C75B"},
        {"http://127.0.0.1:8080/pimbly.html?board=5-7327ED&seed=3", "5-7327ED"},
        {"pimbly.html?Board=3-b#x", "3-b"},
        {"", ""},
        {"hello world", "hello world"},  // refused by the game, as it is
    };
    for (const Case &c : cases)
        EXPECT_EQ(I_BoardInText(c.text), c.id) << "'" << c.text << "'";
}

TEST(BoardTexts, TodayIsTheClocksUtcDateOrTheTestsOwn)
{
    std::string date;
    unsetenv("PIMBLY_TODAY");
    ASSERT_TRUE(I_Today(&date));
    ASSERT_EQ(date.size(), 10u);
    std::time_t now = std::time(nullptr);
    char expect[16];
    std::strftime(expect, sizeof expect, "%Y-%m-%d", std::gmtime(&now));
    EXPECT_EQ(date, expect);

    struct Case {
        const char *given;
        bool ok;
    } cases[] = {
        {"2026-12-24", true}, {"2028-02-29", true}, {"2000-02-29", true}, {"2100-02-29", false},
        {"2026-02-29", false}, {"2026-13-01", false}, {"2026-04-31", false}, {"2026-1-01", false},
        {"0000-01-01", false}, {"today", false}, {"2026-12-24 ", false},
    };
    for (const Case &c : cases) {
        setenv("PIMBLY_TODAY", c.given, 1);
        EXPECT_EQ(I_Today(&date), c.ok) << c.given;
        EXPECT_EQ(date, c.given);
    }
    unsetenv("PIMBLY_TODAY");
}

}  // namespace
