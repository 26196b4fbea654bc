// board.h — board state, the move rule, shortest solutions, puzzle
// generation, solution playback and the program's random numbers.
#pragma once

#include <cstdint>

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

// The "Puzzle Steps" that may be chosen for each board size (index = size).
extern const int16_t minsteps[16], maxsteps[16];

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
void ReadGameSettings(const char *path);  // the game.dat part of InitBoard

// Reads up to two decimal integers from a settings file the way "%d %d"
// does, but with overflow well defined: each number saturates to the
// 16-bit range of the original's int. Returns how many were converted
// (0, 1 or 2), -1 when the file holds nothing but white space, -2 when it
// cannot be opened or read (missing, a directory, ...).
int ScanTwoNumbers(const char *path, int *first, int *second);

void DrawBoard();
void PushFace(int x, int y);
void UnPushFace(int x, int y);

int GetMinSteps();
void NewGame();

int Solve(ButtonList solvemenu);
void Hint();
