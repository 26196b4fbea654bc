// board.h — board state, the move rule, shortest solutions, puzzle
// generation, solution playback and the program's random numbers.
#pragma once

#include <cstdint>
#include <string>

#include "io.h"

// ---- Random numbers: one seeded generator for the whole program ---------
void SeedRandom(unsigned seed);
int RandomNumber();  // 0..32767, the same sequence on every machine

// ---- Board state --------------------------------------------------------
extern uint16_t boardsize;
extern uint16_t steps;
extern uint16_t board[5], startboard[5], clicked[5], startclicked[5];
extern uint16_t saveboard[5], savestartboard[5], saveclicked[5], savestartclicked[5];
extern uint16_t savesolutions[256][14];
extern uint16_t saveboardsize, savesteps;

// The null patterns of the current size and the last shortest solution.
extern uint16_t solutions[256][14];
extern uint16_t solution[5];

void Change(int x, int y);
void ChangeRandom();
void ResetBoard();
int CheckGameOver();
void SaveGame();
void RestoreGame();
void InitBoard();
// Brings `steps` into the range of `boardsize` (minsteps..maxsteps, solutions.h).
void ClampSteps();
void ReadGameSettings(const char *path);  // the game.dat part of InitBoard

// Reads up to two decimal integers from a settings file the way "%d %d"
// does, but with overflow well defined: each number saturates to the
// 16-bit range of the original's int. Returns how many were converted
// (0, 1 or 2), -1 when the file holds nothing but white space, -2 when it
// cannot be opened or read (missing, a directory, ...).
int ScanTwoNumbers(const char *path, int *first, int *second);
// White space as "%d" skips it, in the settings and the data files alike.
bool IsBlank(int ch);

void DrawBoard();
void PushFace(int x, int y);
void UnPushFace(int x, int y);

int GetMinSteps();
void NewGame();

int Solve(ButtonList solvemenu);
void Hint();

// ---- Shared boards ---------------------------------------------------------
// A board ID names a board in every build and version: the size, a dash and
// the start faces as one hexadecimal number whose bit y * N + x is set where
// the face in column x, row y smiles (N the size), without leading zeros:
// "4-C75B". Nothing else is needed: the game finds its shortest solution.

struct SharedBoard {
    uint16_t size = 0;
    uint16_t rows[5] = {};     // the start faces, as `board`
    uint16_t clicks[5] = {};   // clicks that make them from all out, as `clicked`
    uint16_t required = 0;     // its shortest solution, by GetMinSteps
};

// The ID of a board of `size` whose rows are `rows`.
std::string GetBoardId(unsigned size, const uint16_t rows[5]);
// Reads the ID I_BoardInText finds in `text` (either case; blanks around
// it, or a link ending in it, allowed). False, and why in words, for text
// that is no ID, a size other than 3 to 5, faces beyond the board, a board
// no clicks can make (mistyped) or one already solved.
bool ReadBoardId(const std::string &text, SharedBoard *shared, std::string *why);
// The board of the day for the current size and steps: the board the
// generator gives when seeded with the date, YYYYMMDD as a number. Leaves
// the generator and the board as they were.
std::string GetDailyBoardId(unsigned date);

// The board the next "Start" plays. The main menu takes the IDs handed to
// the platform (--board, --daily, Ctrl+V, the page): the board size and
// "Puzzle Steps" become the board's, and the window's title says so.
// Returns true when it took one (the menu then redraws); a refused ID is
// reported to the platform and changes nothing.
bool TakeBoardRequest();
// The menu's size or steps were changed by hand: the next "Start" generates.
void ForgetNextBoard();
// Entering the game screen: the next board if one was set, else NewGame;
// the platform is told which board is played.
void StartBoard();
// "Try a new board": a generated board of the size and steps (brought into
// their range, as a shared board may lie outside it), told to the platform.
void NewBoard();
