// board_play.cpp — drawing the board, solution playback and hint (part of the board module).
#include <cstdint>

#include "board.h"
#include "graphics.h"
#include "io.h"
#include "mouse.h"
#include "platform/platform.h"
#include "solutions.h"

// ---- Drawing the board --------------------------------------------------

void DrawBoard()
{
    // The whole 200 by 200 square is cleared first, so a strip the faces do not reach keeps no old
    // pixels. Bit x of board[y] picks the sprite.
    const int w = piecewidths[boardsize];
    SetColor(0, 0);
    Bar(0, 0, 199, 199);
    for (int x = 0; x < boardsize; ++x)
        for (int y = 0; y < boardsize; ++y)
            PutImage(x * w, y * w, (board[y] >> x) & 1 ? smile : outsmile);
}

// Changes pixels only. The state in board stays as it was, so UnPushFace can redraw the right face
// from it.
void PushFace(int x, int y)
{
    const int w = piecewidths[boardsize];
    PutImage(x * w, y * w, surprisedsmile);
}

void UnPushFace(int x, int y)
{
    const int w = piecewidths[boardsize];
    PutImage(x * w, y * w, (board[y] >> x) & 1 ? smile : outsmile);
}

// ---- Solution playback and hint -----------------------------------------

namespace {

constexpr int GlidePositions = 11;  // fractions 0/10 .. 10/10 of the way
constexpr long PressedPause = 300;  // ms the pressed face is shown

// The top-most row's left-most face of the shortest solution.
void FindTarget(int *c, int *r)
{
    // Bit 0 is column 0, so a first non-empty row of binary 0110 gives column 1. An empty solution
    // gives (0, 0).
    for (int row = 0; row < boardsize; ++row) {
        if (solution[row] == 0)
            continue;
        int col = 0;
        while (!((solution[row] >> col) & 1))
            ++col;
        *c = col;
        *r = row;
        return;
    }
    *c = *r = 0;
}

// One point of the glide, in the original's signed 16-bit arithmetic.
int GlidePoint(int from, int to, int k)
{
    // Multiplying before dividing keeps the tenths: from 100 to 33 at k = 5 gives -335 / 10 = -33,
    // so 67. At k = 10 the result is exactly the target.
    return int16_t(from + int16_t(int16_t(to - from) * k) / 10);
}

// Brings the screen into the buffer, redraws the board there and shows it.
void RedrawAfterMove(int x0, int y0)
{
    // ShowBuffer replaces the whole screen, so the buffer must first take over what lies outside
    // the board.
    SaveScreen();
    SetVideoPage(1);
    DrawBoard();
    SetVideoPage(0);
    ShowBuffer();
    Mouse(4, x0, y0);
    Mouse(1);
}

}  // namespace

int Solve(ButtonList solvemenu)
{
    const int w = piecewidths[boardsize];
    Mouse(2);
    SetVideoPage(0);
    Mouse(2);
    Mouse(7, 0, 200);

    int x0 = 100, y0 = 100;
    Mouse(4, x0, y0);
    Mouse(1);

    // FindTarget reads solution, so the shortest solution is asked for again after each move.
    while (GetMinSteps() != 0) {
        int c, r;
        FindTarget(&c, &r);
        const int x1 = c * w + w / 2, y1 = r * w + w / 2;

        long t = I_Clock();
        for (int k = 0;;) {
            // The menu is polled on each pass, even between clock changes. A choice leaves at
            // once, with the pending click not applied to the board.
            if (int choice = CheckButtonInput(solvemenu))
                return choice;
            if (k >= GlidePositions)
                break;
            long now = I_Clock();
            // At most one glide step is made per clock change, however fast the loop spins.
            if (now != t) {
                t = now;
                Mouse(4, GlidePoint(x0, x1, k), GlidePoint(y0, y1, k));
                Mouse(1001);
                ++k;
            }
        }

        x0 = x1;
        y0 = y1;
        PushFace(c, r);
        Mouse(4, x0, y0);
        Mouse(1);

        t = I_Clock();
        while (I_Clock() - t < PressedPause)
            if (int choice = CheckButtonInput(solvemenu))
                return choice;

        // The pointer stands mid-cell, so the division gives the cell back: with w = 50 and column
        // 2, 125 / 50 = 2.
        Change(x0 / w, y0 / w);
        RedrawAfterMove(x0, y0);
    }
    return 0;
}

void Hint()
{
    const int w = piecewidths[boardsize];
    Mouse(2);
    SetVideoPage(0);
    Mouse(2);

    int x0 = 100, y0 = 100, buttons;
    Mouse(3, &x0, &y0, &buttons);
    Mouse(1);
    // A solved board has no target to glide to.
    if (GetMinSteps() == 0)
        return;

    int c, r;
    FindTarget(&c, &r);
    const int x1 = c * w + w / 2, y1 = r * w + w / 2;

    long t = I_Clock();
    for (int k = 0; k < GlidePositions;) {
        long now = I_Clock();
        if (now != t) {
            t = now;
            Mouse(4, GlidePoint(x0, x1, k), GlidePoint(y0, y1, k));
            Mouse(1001);
            ++k;
        }
    }

    x0 = x1;
    y0 = y1;
    PushFace(c, r);
    Mouse(4, x0, y0);
    Mouse(1);

    t = I_Clock();
    while (I_Clock() - t < PressedPause) {
    }

    Change(c, r);
    RedrawAfterMove(x0, y0);
}
