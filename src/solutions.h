// solutions.h — constant puzzle tables: null patterns and allowed step counts by board size.
#pragma once

#include <cstdint>

// Number of null patterns (click patterns that change no face) of each size.
inline constexpr uint16_t boards[16] = {0, 0, 0, 1, 16, 4, 1, 1, 1, 256, 1, 64, 1, 1, 16, 1};

// The "Puzzle Steps" that may be chosen for each size.
inline constexpr int16_t minsteps[16] = {0, 0, 0, 3, 4, 6, 9, 12, 16, 10, 25, 13, 36, 42, 20, 56};
inline constexpr int16_t maxsteps[16] = {0, 0, 0, 7, 7, 15, 30, 40, 55, 37, 90, 64, 120, 150, 123, 205};

// Pixel width of one board cell: 200 divided by the size.
inline constexpr uint8_t piecewidths[16] = {0,  200, 100, 66, 50, 40, 33, 28,
                                            25, 22,  20,  18, 16, 15, 14, 13};

// The one, empty, null pattern of the sizes that have no other.
inline constexpr uint16_t singlesolutions[16] = {0};

// Every null pattern of the 4 x 4 board, rows top to bottom. The order
// matters: of equally short solutions the solver keeps the first.
inline constexpr uint16_t solutions4[16][4] = {
    {0, 0, 0, 0},     {1, 3, 5, 14},   {2, 7, 8, 11},  {3, 4, 13, 5},
    {13, 1, 14, 4},   {12, 2, 11, 10}, {14, 5, 3, 1},  {15, 6, 6, 15},
    {11, 8, 7, 2},    {10, 11, 2, 12}, {8, 12, 10, 7}, {9, 15, 15, 9},
    {6, 9, 9, 6},     {7, 10, 12, 8},  {4, 14, 1, 13}, {5, 13, 4, 3},
};

// Every null pattern of the 5 x 5 board; the empty one comes last.
inline constexpr uint16_t solutions5[4][5] = {
    {27, 0, 27, 0, 27},
    {21, 21, 0, 21, 21},
    {14, 21, 27, 21, 14},
    {0, 0, 0, 0, 0},
};
