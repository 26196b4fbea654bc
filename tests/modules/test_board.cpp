// test_board.cpp — the puzzle engine checked against an independent move rule and brute force.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "board.h"
#include "solutions.h"

namespace {

using Rows = std::array<uint16_t, 5>;

// ---- An independent model: a click pattern is an n*n-bit number, cell
// (x, y) at bit y*n + x; its effect is the XOR of each clicked cell's
// neighbourhood, found by walking the four directions with bounds checks.

uint32_t CellEffect(int n, int x, int y)
{
    // The first entry, (0, 0), is the clicked cell itself, so a click flips up to five cells. With
    // n = 3, cell (0, 0) reaches itself, its right and its lower neighbour: bits 0, 1 and 3, or
    // 11.
    static const int dx[5] = {0, 1, -1, 0, 0}, dy[5] = {0, 0, 0, 1, -1};
    uint32_t e = 0;
    for (int d = 0; d < 5; ++d) {
        int nx = x + dx[d], ny = y + dy[d];
        if (nx >= 0 && nx < n && ny >= 0 && ny < n)
            e |= 1u << (ny * n + nx);
    }
    return e;
}

// XOR makes the order of clicks irrelevant and cancels a cell flipped twice, so one number stands
// for a whole click sequence. Clicking (0, 0) and (1, 0) in size 3 gives 11 ^ 23 = 28.
uint32_t Effect(int n, uint32_t pattern)
{
    uint32_t e = 0;
    for (int k = 0; k < n * n; ++k)
        if (pattern >> k & 1)
            e ^= CellEffect(n, k % n, k / n);
    return e;
}

// Packs the first n rows into one number and drops bits at or above n, so a stray bit in a row is
// invisible here and has to be checked separately. Rows 3, 1, 0 of size 3 become 3 | 1 << 3 = 11.
uint32_t FromRows(int n, const uint16_t *rows)
{
    uint32_t p = 0;
    for (int y = 0; y < n; ++y)
        p |= uint32_t(rows[y] & ((1u << n) - 1)) << (y * n);
    return p;
}

// The inverse of FromRows. Rows past n stay zero, so comparing the result with a Copy of a global
// array also requires that array's unused rows and bits to be zero.
Rows ToRows(int n, uint32_t p)
{
    Rows rows{};
    for (int y = 0; y < n; ++y)
        rows[y] = uint16_t(p >> (y * n) & ((1u << n) - 1));
    return rows;
}

// Reads five rows whatever the board size, so the source must have at least that many. The copy is
// a value that survives later moves and compares with ==.
Rows Copy(const uint16_t *rows)
{
    return {rows[0], rows[1], rows[2], rows[3], rows[4]};
}

// Every click pattern of size n, walked in Gray-code order: the shortest
// solution length of every board and the list of null patterns.
struct BruteForce {
    // A pattern has at most 25 clicks, so 255 can't collide with a real length.
    std::vector<uint8_t> best;  // by board; 255 = unreachable
    std::vector<uint32_t> nulls;
};

// For step i the bit to flip is the number of trailing zeros of i: 1, 2, 3 flip bits 0, 1, 0 and
// give patterns 1, 3, 2. Neighbouring patterns differ in one click, so the board follows with a
// single XOR instead of a full Effect, which matters for the 2^25 patterns of size 5.
BruteForce Solve(int n)
{
    const int cells = n * n;
    std::vector<uint32_t> effect(cells);
    for (int k = 0; k < cells; ++k)
        effect[k] = CellEffect(n, k % n, k / n);
    BruteForce bf;
    bf.best.assign(size_t(1) << cells, 255);
    // The loop starts at 1, so the empty pattern is entered by hand: zero clicks for the blank
    // board, and the first null pattern.
    bf.best[0] = 0;
    bf.nulls.push_back(0);
    uint32_t pattern = 0, board = 0;
    for (uint32_t i = 1; i < (uint32_t(1) << cells); ++i) {
        const int k = std::countr_zero(i);
        pattern ^= 1u << k;
        board ^= effect[k];
        const uint8_t clicks = uint8_t(std::popcount(pattern));
        if (clicks < bf.best[board])
            bf.best[board] = clicks;
        // A pattern that leaves the board blank can be XORed onto any solution without changing
        // what it solves.
        if (board == 0)
            bf.nulls.push_back(pattern);
    }
    return bf;
}

const BruteForce &Brute(int n)
{
    // The first call solves all three sizes, whichever one was asked for, and later calls reuse
    // the tables. The size 5 table alone takes 2^25 bytes.
    static const BruteForce b3 = Solve(3), b4 = Solve(4), b5 = Solve(5);
    return n == 3 ? b3 : n == 4 ? b4 : b5;
}

// A fresh board of size n, null patterns loaded as NewGame loads them.
void SetSize(int n, uint16_t stepcount)
{
    boardsize = uint16_t(n);
    steps = stepcount;
    for (int r = 0; r < 5; ++r)
        board[r] = startboard[r] = clicked[r] = startclicked[r] = 0;
    // GetMinSteps needs these patterns even when a test never calls NewGame. Size 3 has only the
    // zero pattern, hence the 0. Rows from n up keep what an earlier size left there.
    for (int c = 0; c < boards[n]; ++c)
        for (int r = 0; r < n; ++r)
            solutions[c][r] = n == 4 ? solutions4[c][r] : n == 5 ? solutions5[c][r] : 0;
}

// Sets `clicked` and the board it produces, keeping the invariant.
void SetClicked(int n, uint32_t pattern)
{
    // Works without Change, so solver tests don't depend on the move code. The size must have been
    // set before, and the start arrays are left alone.
    Rows c = ToRows(n, pattern), b = ToRows(n, Effect(n, pattern));
    for (int r = 0; r < 5; ++r) {
        clicked[r] = c[r];
        board[r] = b[r];
    }
}

// ---- Random numbers -----------------------------------------------------

TEST(Random, ClassicSequenceAndRange)
{
    // The well-known first values of this generator from seed 1.
    SeedRandom(1);
    const int expected[] = {16838, 5758, 10113, 17515, 31051, 5627, 23010, 7419, 16212, 4086};
    for (int v : expected)
        EXPECT_EQ(RandomNumber(), v);

    // A long run checks both bounds and that values come near each end: about 2300 of the 100000
    // draws should exceed 32000.
    SeedRandom(0xFFFFu);
    bool sawHigh = false, sawLow = false;
    for (int i = 0; i < 100000; ++i) {
        int v = RandomNumber();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        sawHigh |= v > 32000;
        sawLow |= v < 700;
    }
    EXPECT_TRUE(sawHigh && sawLow);
}

// ---- Move rule ----------------------------------------------------------

TEST(Change, ThreeByThreeCornerAndCentre)
{
    SetSize(3, 3);
    Change(0, 0);
    // Bit 0 is the left column: row 0 is 1 + 2 for the cell and its right neighbour, row 1 is 1
    // for the cell below.
    EXPECT_EQ(Copy(board), (Rows{3, 1, 0, 0, 0}));
    EXPECT_EQ(Copy(clicked), (Rows{1, 0, 0, 0, 0}));

    SetSize(3, 3);
    Change(1, 1);
    EXPECT_EQ(Copy(board), (Rows{2, 7, 2, 0, 0}));
    EXPECT_EQ(Copy(clicked), (Rows{0, 2, 0, 0, 0}));
}

TEST(Change, EveryCellMatchesTheNeighbourRule)
{
    for (int n = 3; n <= 5; ++n)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                SetSize(n, 3);
                Change(x, y);
                EXPECT_EQ(Copy(board), ToRows(n, CellEffect(n, x, y))) << n << " " << x << "," << y;
                EXPECT_EQ(Copy(clicked), ToRows(n, 1u << (y * n + x)));
            }
}

TEST(Change, OffTheBoardChangesNothing)
{
    for (int n = 3; n <= 5; ++n) {
        // Cells just past an edge, far away and at the limits of int. In sizes 3 and 4 a row or
        // column of n still fits in the five 16-bit rows, so a missing bounds check could change
        // storage silently; comparing whole rows shows it.
        const int cells[][2] = {{n, 0}, {0, n}, {n, n}, {-1, 0}, {0, -1}, {-1, -1},
                                {100, 1}, {1, 100}, {INT_MIN, 0}, {0, INT_MAX}};
        for (auto &cell : cells) {
            SetSize(n, 3);
            // Bits 0, 2, 4, 6 and 8, which are rows 5, 2, 5 in size 3. Starting from a board that
            // isn't blank also exposes a call that clears something.
            SetClicked(n, 0x155u);
            const Rows b = Copy(board), c = Copy(clicked);
            Change(cell[0], cell[1]);
            EXPECT_EQ(Copy(board), b) << n << " " << cell[0] << "," << cell[1];
            EXPECT_EQ(Copy(clicked), c) << n << " " << cell[0] << "," << cell[1];
        }
    }
}

TEST(Change, TwiceCancelsAndClicksCompose)
{
    SeedRandom(7);
    for (int n = 3; n <= 5; ++n) {
        SetSize(n, 3);
        uint32_t pattern = 0;
        for (int i = 0; i < 40; ++i) {
            const int k = RandomNumber() % (n * n);
            Change(k % n, k / n);
            pattern ^= 1u << k;
        }
        // Any click sequence leaves clicked = parity and board = its effect.
        EXPECT_EQ(Copy(clicked), ToRows(n, pattern));
        EXPECT_EQ(Copy(board), ToRows(n, Effect(n, pattern)));

        // Starts from the mixed position left above, so undoing is tested on cells that are
        // already clicked as well as on others.
        const Rows b = Copy(board), c = Copy(clicked);
        for (int k = 0; k < n * n; ++k) {
            Change(k % n, k / n);
            Change(k % n, k / n);
            ASSERT_EQ(Copy(board), b);
            ASSERT_EQ(Copy(clicked), c);
        }
    }
}

TEST(Change, RandomClickStaysOnTheBoard)
{
    SeedRandom(99);
    for (int n = 3; n <= 5; ++n) {
        SetSize(n, 3);
        std::set<int> hit;
        for (int i = 0; i < 500; ++i) {
            // The diff covers all 16 bits of all five rows, so a click outside the n x n square is
            // counted and then fails the range checks.
            const Rows before = Copy(clicked);
            ChangeRandom();
            int changed = 0;
            for (int r = 0; r < 5; ++r)
                for (int x = 0; x < 16; ++x)
                    if ((before[r] ^ clicked[r]) >> x & 1) {
                        ++changed;
                        hit.insert(r * n + x);
                        EXPECT_LT(r, n);
                        EXPECT_LT(x, n);
                    }
            EXPECT_EQ(changed, 1);
        }
        EXPECT_EQ(hit.size(), size_t(n * n));
    }
    // Column from the second draw, row from the first.
    SetSize(5, 6);
    // The two draws are read ahead, then the same seed is set again so that ChangeRandom receives
    // them too.
    SeedRandom(4321);
    const int r1 = RandomNumber(), r2 = RandomNumber();
    SeedRandom(4321);
    ChangeRandom();
    EXPECT_EQ(Copy(clicked), ToRows(5, 1u << ((r1 % 5) * 5 + r2 % 5)));
}

TEST(Board, CheckGameOverLooksOnlyAtTheBoard)
{
    SetSize(3, 3);
    EXPECT_EQ(CheckGameOver(), 1);
    // In size 3 rows 3 and 4 are outside, so filling them must not stop the board from counting as
    // solved. Bit 2 of row 2, set next, is the last cell inside.
    board[3] = 0x1F;  // rows past the size are not part of the board
    board[4] = 0x1F;
    EXPECT_EQ(CheckGameOver(), 1);
    board[2] = 4;
    EXPECT_EQ(CheckGameOver(), 0);
    SetSize(5, 6);
    board[4] = 16;
    EXPECT_EQ(CheckGameOver(), 0);
}

TEST(Board, ResetBoardReturnsToTheStart)
{
    SeedRandom(11);
    for (int n = 3; n <= 5; ++n) {
        SetSize(n, uint16_t(minsteps[n] + 1));
        NewGame();
        const Rows b = Copy(board), c = Copy(clicked);
        // A reset before any move must change nothing. The later one comes after nine random
        // clicks, and comparing with b and c as well as the start arrays shows that those clicks
        // left the start arrays alone.
        ResetBoard();
        EXPECT_EQ(Copy(board), b);
        EXPECT_EQ(Copy(clicked), c);
        for (int i = 0; i < 9; ++i)
            ChangeRandom();
        ResetBoard();
        EXPECT_EQ(Copy(board), Copy(startboard));
        EXPECT_EQ(Copy(clicked), Copy(startclicked));
        EXPECT_EQ(Copy(board), b);
        EXPECT_EQ(Copy(clicked), c);
    }
}

TEST(Board, SaveAndRestoreAcrossASizeChange)
{
    SeedRandom(5);
    SetSize(4, 6);
    NewGame();
    // The two moves make the current board differ from the start board, so a restore that mixes up
    // the two is noticed.
    Change(1, 2);
    Change(3, 0);
    SaveGame();
    const Rows b = Copy(board), sb = Copy(startboard), c = Copy(clicked), sc = Copy(startclicked);
    const int shortest = GetMinSteps();

    // The help pages play their own 5 x 5 game in between.
    SetSize(5, 12);
    // Loads the size 5 null patterns over those of size 4. RestoreGame has to bring the old ones
    // back, or GetMinSteps would search with the wrong patterns.
    NewGame();
    Change(0, 4);

    RestoreGame();
    EXPECT_EQ(boardsize, 4);
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(Copy(board), b);
    EXPECT_EQ(Copy(startboard), sb);
    EXPECT_EQ(Copy(clicked), c);
    EXPECT_EQ(Copy(startclicked), sc);
    for (int e = 0; e < 16; ++e)
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(solutions[e][r], solutions4[e][r]) << e << " " << r;
    EXPECT_EQ(GetMinSteps(), shortest);

    // And back the other way: a 3 x 3 game in between a 5 x 5 one.
    SetSize(5, 9);
    NewGame();
    SaveGame();
    const Rows c5 = Copy(clicked);
    // Size 3 writes zeros into the first pattern, which in size 5 is not zero. The final
    // GetMinSteps check covers the reloaded table from this side.
    SetSize(3, 7);
    NewGame();
    RestoreGame();
    EXPECT_EQ(boardsize, 5);
    EXPECT_EQ(steps, 9);
    EXPECT_EQ(Copy(clicked), c5);
    EXPECT_EQ(GetMinSteps(), 9);
}

// ---- Null-pattern tables ------------------------------------------------

TEST(Tables, EachHoldsEveryNullPatternOnce)
{
    for (int n = 3; n <= 5; ++n) {
        const BruteForce &bf = Brute(n);
        ASSERT_EQ(bf.nulls.size(), size_t(boards[n])) << n;
        std::set<uint32_t> all(bf.nulls.begin(), bf.nulls.end()), table;
        for (int e = 0; e < boards[n]; ++e) {
            const uint16_t *rows = n == 4 ? solutions4[e] : n == 5 ? solutions5[e] : singlesolutions;
            const uint32_t p = FromRows(n, rows);
            // FromRows masks these bits away, so they are tested on the raw rows.
            for (int r = 0; r < n; ++r)
                EXPECT_EQ(rows[r] >> n, 0) << "bits past the board in size " << n;
            EXPECT_EQ(Effect(n, p), 0u) << "size " << n << " entry " << e;
            EXPECT_TRUE(all.count(p));
            table.insert(p);
        }
        // Together with the size check above, equal sets rule out duplicates: a repeated entry
        // would leave the table's set smaller than the brute-force one.
        EXPECT_EQ(table, all) << "size " << n;
    }
    // The zero pattern sits first in size 4 but last in size 5. The position matters because
    // GetMinSteps keeps the earlier entry when two give equally few clicks.
    EXPECT_EQ(FromRows(4, solutions4[0]), 0u);
    EXPECT_EQ(FromRows(5, solutions5[3]), 0u);
    for (uint16_t row : singlesolutions)
        EXPECT_EQ(row, 0);
}

int Longest(int n)
{
    int longest = 0;
    for (uint8_t b : Brute(n).best)
        if (b != 255 && b > longest)
            longest = b;
    return longest;
}

TEST(Tables, EveryAllowedStepCountIsSomeBoardsShortestSolution)
{
    for (int n = 3; n <= 5; ++n) {
        const BruteForce &bf = Brute(n);
        std::set<int> lengths;
        for (uint8_t b : bf.best)
            if (b != 255)
                lengths.insert(b);
        for (int s = minsteps[n]; s <= maxsteps[n]; ++s)
            EXPECT_TRUE(lengths.count(s)) << n << " " << s;
    }
    // Sizes 4 and 5 allow exactly up to their longest shortest solution.
    EXPECT_EQ(Longest(4), 7);
    EXPECT_EQ(Longest(5), 15);
    EXPECT_EQ(piecewidths[3], 66);
    EXPECT_EQ(piecewidths[4], 50);
    EXPECT_EQ(piecewidths[5], 40);
    for (int s = 1; s < 16; ++s)
        EXPECT_EQ(piecewidths[s], 200 / s);
}

// ---- Shortest solution --------------------------------------------------

TEST(GetMinSteps, ThreeByThreeIsTheClickRecord)
{
    // With no null pattern but zero, a 3 x 3 board has exactly one solution, so the shortest one
    // is the set of clicked cells. 0x1FF is all nine; 0x0A1 is bits 0, 5 and 7, three clicks.
    SetSize(3, 3);
    SetClicked(3, 0x1FF);
    EXPECT_EQ(GetMinSteps(), 9);
    EXPECT_EQ(FromRows(3, solution), 0x1FFu);

    SetClicked(3, 0x0A1);
    EXPECT_EQ(GetMinSteps(), 3);
    EXPECT_EQ(FromRows(3, solution), FromRows(3, clicked));
}

TEST(GetMinSteps, FourByFourNullPatternIsSolved)
{
    SetSize(4, 4);
    // These eight clicks form a null pattern: the board ends blank though the click record isn't
    // empty. XOR with the same table entry leaves no clicks, so the answer is 0 and not 8.
    Change(0, 0);  // entry 1: rows 1, 3, 5, 14
    Change(0, 1), Change(1, 1);
    Change(0, 2), Change(2, 2);
    Change(1, 3), Change(2, 3), Change(3, 3);
    EXPECT_EQ(Copy(clicked), (Rows{1, 3, 5, 14, 0}));
    EXPECT_EQ(Copy(board), (Rows{0, 0, 0, 0, 0}));
    EXPECT_EQ(CheckGameOver(), 1);
    EXPECT_EQ(GetMinSteps(), 0);
    EXPECT_EQ(FromRows(4, solution), 0u);
}

TEST(GetMinSteps, FiveByFiveTakesTheShortestEntry)
{
    SetSize(5, 6);
    // Eight clicks are recorded. XOR with entry 0, rows 27, 0, 27, 0, 27, cancels the first and
    // third rows and leaves 27 in the last, which is four clicks.
    SetClicked(5, FromRows(5, Rows{27, 0, 27, 0, 0}.data()));
    EXPECT_EQ(GetMinSteps(), 4);
    EXPECT_EQ(Copy(solution), (Rows{0, 0, 0, 0, 27}));
}

TEST(GetMinSteps, EqualCountsKeepTheEarlierEntry)
{
    // Entries 0 and 3 both give 8 clicks here, entries 1 and 2 more.
    SetSize(5, 6);
    const Rows c{8, 0, 24, 5, 11};
    SetClicked(5, FromRows(5, c.data()));
    // Counts the clicks straight from the table first, so the test fails early if the tie it
    // relies on is not there. Entry 3 is zero and leaves 1 + 0 + 2 + 2 + 3 = 8; entry 0 gives rows
    // 19, 0, 3, 5, 16, also 8.
    int counts[4];
    for (int e = 0; e < 4; ++e) {
        counts[e] = 0;
        for (int r = 0; r < 5; ++r)
            counts[e] += std::popcount(unsigned(solutions5[e][r] ^ c[r]));
    }
    ASSERT_EQ(counts[0], 8);
    ASSERT_EQ(counts[3], 8);
    ASSERT_GT(counts[1], 8);
    ASSERT_GT(counts[2], 8);
    EXPECT_EQ(GetMinSteps(), 8);
    EXPECT_EQ(Copy(solution), (Rows{8 ^ 27, 0, 24 ^ 27, 5, 11 ^ 27}));
}

// The result is the true optimum and the solution solves the board.
void ExpectOptimal(int n, uint32_t pattern)
{
    // SetClicked doesn't set the board size, so the caller must have run SetSize for the same n.
    SetClicked(n, pattern);
    const int result = GetMinSteps();
    const uint32_t target = Effect(n, pattern);
    // The brute-force table is looked up by board, not by pattern, because several patterns can
    // produce the same board. Checking only the length would miss a wrong solution, hence the two
    // checks on its bits below.
    ASSERT_EQ(result, Brute(n).best[target]) << "size " << n << " clicked " << pattern;
    const uint32_t s = FromRows(n, solution);
    ASSERT_EQ(std::popcount(s), result);
    ASSERT_EQ(Effect(n, s), target);
    ASSERT_EQ(result == 0, target == 0);
}

TEST(GetMinSteps, IsTheTrueOptimum)
{
    SetSize(3, 3);
    for (uint32_t p = 0; p < 512; ++p)
        ExpectOptimal(3, p);
    SetSize(4, 4);
    for (uint32_t p = 0; p < 65536; ++p)
        ExpectOptimal(4, p);
    SetSize(5, 6);
    SeedRandom(2024);
    // Sizes 3 and 4 are tried in full; size 5 has 2^25 patterns and is sampled. One draw has only
    // 15 bits, so two are joined and cut to the 25 cells.
    for (int i = 0; i < 200000; ++i)
        ExpectOptimal(5, (uint32_t(RandomNumber()) << 15 | uint32_t(RandomNumber())) & 0x1FFFFFF);
}

// ---- Puzzle generation --------------------------------------------------

TEST(NewGame, EveryStepCountIsReachedExactly)
{
    for (unsigned seed : {1u, 2u, 777u, 65535u}) {
        SeedRandom(seed);
        for (int n = 3; n <= 5; ++n)
            for (int s = minsteps[n]; s <= maxsteps[n]; ++s) {
                SetSize(n, uint16_t(s));
                // NewGame has to clear all five rows itself; bits that survive outside the board
                // would fail the comparison with ToRows below.
                for (int r = 0; r < 5; ++r)
                    board[r] = clicked[r] = 0xFFFF;  // leftovers of an idle animation
                NewGame();
                const uint32_t c = FromRows(n, clicked);
                EXPECT_EQ(Copy(clicked), ToRows(n, c)) << "bits past the board";
                EXPECT_EQ(Copy(board), ToRows(n, Effect(n, c))) << n << " " << s;
                // The length is checked against brute force as well as GetMinSteps, so an error
                // shared by the generator and the solver would still show.
                EXPECT_EQ(Brute(n).best[Effect(n, c)], s) << "seed " << seed << " size " << n;
                EXPECT_EQ(GetMinSteps(), s);
                EXPECT_EQ(Copy(startboard), Copy(board));
                EXPECT_EQ(Copy(startclicked), Copy(clicked));
                for (int e = 0; e < boards[n]; ++e)
                    for (int r = 0; r < n; ++r)
                        ASSERT_EQ(solutions[e][r], n == 4 ? solutions4[e][r] : n == 5 ? solutions5[e][r] : 0);
            }
    }
}

TEST(NewGame, ThreeByThreeSucceedsOnTheFirstShuffle)
{
    // A size 3 pattern of s clicks is already its board's only solution, so no shuffle is ever
    // rejected and the number of draws is fixed.
    for (int s = 3; s <= 7; ++s) {
        SeedRandom(unsigned(100 + s));
        SetSize(3, uint16_t(s));
        NewGame();
        // The shuffle of nine cells draws eight numbers, and nothing more is drawn.
        const int next = RandomNumber();
        // Replays the shuffle from the same seed. Cell c swaps with an earlier position, below c,
        // so c = 1 must swap with 0 and the order starts 1, 0. The modulus is c, not c + 1;
        // changing it would give other boards for the same seed.
        SeedRandom(unsigned(100 + s));
        int moves[9];
        for (int c = 0; c < 9; ++c) {
            moves[c] = c;
            if (c > 0)
                std::swap(moves[c], moves[unsigned(RandomNumber()) % unsigned(c)]);
        }
        // The ninth draw here must equal the one taken right after NewGame, which shows that both
        // used the same count.
        EXPECT_EQ(RandomNumber(), next);
        uint32_t expected = 0;
        // The first s cells of the shuffled order are the clicks.
        for (int c = 0; c < s; ++c)
            expected |= 1u << moves[c];
        EXPECT_EQ(FromRows(3, clicked), expected);
    }
}

TEST(NewGame, SameSeedSameBoards)
{
    auto run = [](unsigned seed) {
        SeedRandom(seed);
        std::vector<Rows> seen;
        for (int n = 3; n <= 5; ++n)
            for (int i = 0; i < 4; ++i) {
                // The generator is seeded once per run, so later boards also depend on how many
                // numbers the earlier ones drew. A change in that count in any size shows up here.
                SetSize(n, uint16_t(maxsteps[n]));
                NewGame();
                seen.push_back(Copy(board));
            }
        return seen;
    };
    const auto first = run(31337), again = run(31337), other = run(31338);
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    // Boards in a row normally differ.
    std::set<Rows> distinct(first.begin() + 8, first.end());
    EXPECT_GT(distinct.size(), 1u);
}

}  // namespace
