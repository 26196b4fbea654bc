// test_board_settings.cpp — reading game.dat and the shared two-number reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using support::ScratchDir;

// The contents are a std::string so that rows with embedded NUL bytes keep their full length.
struct GameCase {
    std::string contents;
    int size, stepcount;
};

TEST(GameSettings, FileContentsGiveSizeAndSteps)
{
    // Steps are clamped to the range of the size that results, so "3 9" ends at 7 and "5 5" at 6.
    // A blank file keeps 3 and 3, while text that does not start with a number gives 4 and 5.
    const GameCase cases[] = {
        {"4 7\n", 4, 7},
        {"9 99\n", 5, 15},
        {"5\n", 5, 6},        // steps keep the built-in 3, clamped up
        {"-1 -1\n", 5, 15},   // negatives become large unsigned values
        {"hello 3\n", 4, 5},  // not a number
        {"", 3, 3},
        {"  \n\t\r\n ", 3, 3},
        {"99999999999999999999", 5, 6},
        {"-99999999999999999999", 5, 6},
        {"99999999999999999999 99999999999999999999", 5, 15},
        {"-99999999999999999999 -99999999999999999999", 5, 15},
        {std::string("\0\xff\x7f\x01garbage\n", 12), 4, 5},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 4, 5},
        {"+4 6", 4, 6},
        {"4\n\n7", 4, 7},
        {"4 7 and then anything 9 9", 4, 7},
        {"4 x", 4, 4},        // single number, steps 3 clamps to 4
        {"3 9", 3, 7},
        {"5 5", 5, 6},
        {"2 1", 3, 3},
        {"0 0", 3, 3},
        {"4 3", 4, 4},
        {"-", 4, 5},
        {"65539 3", 5, 6},    // saturates rather than wrapping round to 3
    };
    ScratchDir dir;
    for (const GameCase &c : cases) {
        // Both values lie outside every accepted range, so a setting left unstored fails the
        // comparison.
        boardsize = 9;
        steps = 99;
        ReadGameSettings(dir.Write("game.dat", c.contents).c_str());
        EXPECT_EQ(boardsize, c.size) << '"' << c.contents << '"';
        EXPECT_EQ(steps, c.stepcount) << '"' << c.contents << '"';
    }
}

TEST(GameSettings, MissingOrUnreadableFileKeepsTheBuiltInValues)
{
    ScratchDir dir;
    fs::create_directory(dir.path / "game.dat");
    for (const fs::path &p : {dir.path / "game.dat", dir.path / "absent.dat"}) {
        // 5 and 12 are a valid pair that clamping alone would leave as it is; only a reset gives 3
        // and 3.
        boardsize = 5;
        steps = 12;
        ReadGameSettings(p.c_str());
        EXPECT_EQ(boardsize, 3) << p;
        EXPECT_EQ(steps, 3) << p;
    }
}

TEST(GameSettings, InitBoardReadsTheCurrentDirectory)
{
    ScratchDir dir;
    dir.Write("game.dat", "5 11\n");
    const fs::path back = fs::current_path();
    // The current directory belongs to the whole process, so it is put back before the checks.
    fs::current_path(dir.path);
    // All five columns are set first, so the zeros expected below must come from InitBoard.
    for (int r = 0; r < 5; ++r)
        board[r] = 0x1F;
    InitBoard();
    fs::current_path(back);
    EXPECT_EQ(boardsize, 5);
    EXPECT_EQ(steps, 11);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(board[r], 0);
}

// count is the expected return value: -1 for nothing but white space, 0 when the first text is no
// number, otherwise how many numbers were stored.
struct ScanCase {
    std::string contents;
    int count, first, second;
};

TEST(ScanTwoNumbers, ReadsLikeScanfWithSaturation)
{
    const int untouched = 1234;
    // A sign counts only with a digit right after it: "+ 4" stores nothing, yet in "4-5" the minus
    // starts the second number.
    const ScanCase cases[] = {
        {"", -1, untouched, untouched},
        {" \n\t", -1, untouched, untouched},
        {"x 1", 0, untouched, untouched},
        {"-", 0, untouched, untouched},
        {"+ 4", 0, untouched, untouched},
        {"12", 1, 12, untouched},
        {"12 x", 1, 12, untouched},
        {"12 -", 1, 12, untouched},
        {"  -32768\n32767  ", 2, -32768, 32767},
        {"32768 -32769", 2, 32767, -32768},
        {"99999999999999999999 -99999999999999999999", 2, 32767, -32768},
        {"4-5", 2, 4, -5},
        {"007 +08x", 2, 7, 8},
        {"1\n\n\t2 3", 2, 1, 2},
        {"200 0\n", 2, 200, 0},
    };
    ScratchDir dir;
    for (const ScanCase &c : cases) {
        int first = untouched, second = untouched;
        EXPECT_EQ(ScanTwoNumbers(dir.Write("n.dat", c.contents).c_str(), &first, &second), c.count)
            << '"' << c.contents << '"';
        EXPECT_EQ(first, c.first) << '"' << c.contents << '"';
        EXPECT_EQ(second, c.second) << '"' << c.contents << '"';
    }

    // -2 tells an unreadable file from an empty one (-1). The variables are not reset between the
    // two calls, so the closing checks cover both.
    int first = untouched, second = untouched;
    EXPECT_EQ(ScanTwoNumbers((dir.path / "missing.dat").c_str(), &first, &second), -2);
    fs::create_directory(dir.path / "sub");
    EXPECT_EQ(ScanTwoNumbers((dir.path / "sub").c_str(), &first, &second), -2);
    EXPECT_EQ(first, untouched);
    EXPECT_EQ(second, untouched);
}

}  // namespace
