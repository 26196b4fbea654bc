// board.cpp — the puzzle engine: board state, the move rule, shortest solutions,
// generation, drawing the board, solution playback and hint.
#include "board.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "graphics.h"
#include "mouse.h"
#include "platform/platform.h"
#include "solutions.h"

// ---- Random numbers -----------------------------------------------------

namespace {
uint32_t randomstate = 1;
}

void SeedRandom(unsigned seed)
{
    randomstate = seed;
}

// The classic multiply-add generator, so a seed gives the same puzzles everywhere.
int RandomNumber()
{
    randomstate = randomstate * 1103515245u + 12345u;
    return int((randomstate >> 16) & 0x7FFF);
}

// ---- Board state --------------------------------------------------------

uint16_t boardsize = 3;
uint16_t steps = 3;
uint16_t board[5], startboard[5], clicked[5], startclicked[5];
uint16_t saveboard[5], savestartboard[5], saveclicked[5], savestartclicked[5];
uint16_t savesolutions[256][14];
uint16_t saveboardsize, savesteps;

uint16_t solutions[256][14];
uint16_t solution[5];

void Change(int x, int y)
{
    // Unsigned compare: a negative cell is off the board too. The row
    // check also keeps a bad size from reaching past the five rows.
    if (unsigned(x) >= boardsize || unsigned(y) >= boardsize || unsigned(y) >= 5)
        return;
    const uint16_t bit = uint16_t(1u << x);
    clicked[y] ^= bit;
    board[y] ^= bit;
    if (unsigned(x) < boardsize - 1u)
        board[y] ^= uint16_t(bit << 1);
    if (x > 0)
        board[y] ^= uint16_t(bit >> 1);
    if (unsigned(y) < boardsize - 1u)
        board[y + 1] ^= bit;
    if (y > 0)
        board[y - 1] ^= bit;
}

void ChangeRandom()
{
    const unsigned r1 = unsigned(RandomNumber());
    const unsigned r2 = unsigned(RandomNumber());
    Change(int(r2 % boardsize), int(r1 % boardsize));
}

void ResetBoard()
{
    for (int r = 0; r < 5; ++r) {
        board[r] = startboard[r];
        clicked[r] = startclicked[r];
    }
}

int CheckGameOver()
{
    for (unsigned r = 0; r < boardsize; ++r)
        if (board[r] != 0)
            return 0;
    return 1;
}

void SaveGame()
{
    for (int r = 0; r < 5; ++r) {
        saveboard[r] = board[r];
        savestartboard[r] = startboard[r];
        saveclicked[r] = clicked[r];
        savestartclicked[r] = startclicked[r];
    }
    for (unsigned c = 0; c < boards[boardsize]; ++c)
        for (unsigned r = 0; r < boardsize; ++r)
            savesolutions[c][r] = solutions[c][r];
    saveboardsize = boardsize;
    savesteps = steps;
}

void RestoreGame()
{
    for (int r = 0; r < 5; ++r) {
        board[r] = saveboard[r];
        startboard[r] = savestartboard[r];
        clicked[r] = saveclicked[r];
        startclicked[r] = savestartclicked[r];
    }
    for (unsigned c = 0; c < boards[saveboardsize]; ++c)
        for (unsigned r = 0; r < saveboardsize; ++r)
            solutions[c][r] = savesolutions[c][r];
    boardsize = saveboardsize;
    steps = savesteps;
}

// ---- Settings: game.dat -------------------------------------------------

bool IsBlank(int ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

namespace {

// Far beyond any settings file: a bigger one is not ours.
constexpr std::size_t MAXSETTINGSBYTES = 4 << 20;

// The text of a settings file, read as a stream of characters; -1 at its end.
struct Reader {
    const std::string &text;
    std::size_t at = 0;
    int Next() { return at < text.size() ? (unsigned char)text[at++] : -1; }
    void Back() { --at; }
};

// Skips white space; returns the first other character (or -1).
int SkipBlanks(Reader &in)
{
    int ch = in.Next();
    while (IsBlank(ch))
        ch = in.Next();
    return ch;
}

// One "%d" starting at ch: optional sign, then digits, saturating to
// -32768..32767. Returns 1 and the value when at least one digit was read.
int ScanNumber(Reader &in, int ch, int *value)
{
    bool negative = false;
    if (ch == '+' || ch == '-') {
        negative = ch == '-';
        ch = in.Next();
    }
    if (ch < '0' || ch > '9')
        return 0;
    long magnitude = 0;
    while (ch >= '0' && ch <= '9') {
        magnitude = magnitude * 10 + (ch - '0');
        if (magnitude > 32768)
            magnitude = 32768;  // past every 16-bit value; stays there
        ch = in.Next();
    }
    if (ch >= 0)
        in.Back();
    long v = negative ? -magnitude : magnitude;
    *value = int(v > 32767 ? 32767 : v);
    return 1;
}

}  // namespace

int ScanTwoNumbers(const char *path, int *first, int *second)
{
    // A settings file is a plain file: a FIFO, a device or a directory by
    // that name counts as one that cannot be read, and reading it must not
    // wait; so does a read error (a failing disk).
    std::string text;
    if (I_ReadFile(path, MAXSETTINGSBYTES, &text) != FILE_READ)
        return -2;
    Reader in{text};
    int count, a = 0, b = 0;
    int ch = SkipBlanks(in);
    if (ch < 0) {
        count = -1;
    } else {
        count = ScanNumber(in, ch, &a);
        if (count == 1)
            count += ScanNumber(in, SkipBlanks(in), &b);
    }
    if (count >= 1)
        *first = a;
    if (count >= 2)
        *second = b;
    return count;
}

void ReadGameSettings(const char *path)
{
    boardsize = 3;
    steps = 3;
    int first = 0, second = 0;
    const int read = ScanTwoNumbers(path, &first, &second);
    if (read == -2)
        return;  // cannot be opened: the built-in values, unclamped
    if (read == 0) {
        boardsize = 4;
        steps = 5;
    }
    // A negative number becomes a large unsigned one and clamps high.
    if (read >= 1)
        boardsize = uint16_t(first);
    if (read >= 2)
        steps = uint16_t(second);

    if (boardsize > 5)
        boardsize = 5;
    if (boardsize < 3)
        boardsize = 3;
    ClampSteps();
}

// Compared unsigned, as the counters are: high first, then low.
void ClampSteps()
{
    if (steps > uint16_t(maxsteps[boardsize]))
        steps = uint16_t(maxsteps[boardsize]);
    if (steps < uint16_t(minsteps[boardsize]))
        steps = uint16_t(minsteps[boardsize]);
}

void InitBoard()
{
    ReadGameSettings(I_SettingsPath("game.dat").c_str());
    for (int r = 0; r < 5; ++r)
        board[r] = 0;
}

// ---- Shortest solution --------------------------------------------------

namespace {

int CountBits(uint16_t row)
{
    int count = 0;
    for (; row != 0; row &= uint16_t(row - 1))
        ++count;
    return count;
}

}  // namespace

int GetMinSteps()
{
    const unsigned n = boardsize;
    const unsigned N = boards[n];
    const uint16_t columns = uint16_t((1u << n) - 1);
    int best = int(n * n + 1);
    for (unsigned c = 0; c < N; ++c) {
        int count = 0;
        for (unsigned r = 0; r < n; ++r)
            count += CountBits(uint16_t((solutions[c][r] ^ clicked[r]) & columns));
        if (count < best) {
            best = count;
            // All five rows, as they stand; those past the size mean nothing.
            for (int r = 0; r < 5; ++r)
                solution[r] = solutions[c][r] ^ clicked[r];
        }
    }
    return best;
}

// ---- Puzzle generation --------------------------------------------------

namespace {

// Row r of null pattern c of size n, from the constant tables.
uint16_t NullPatternRow(unsigned n, unsigned c, unsigned r)
{
    if (n == 4)
        return solutions4[c][r];
    if (n == 5)
        return solutions5[c][r];
    return singlesolutions[r];
}

// The null patterns of size n into `solutions`, where GetMinSteps reads them.
void LoadNullPatterns(unsigned n)
{
    for (unsigned c = 0; c < boards[n]; ++c)
        for (unsigned r = 0; r < n; ++r)
            solutions[c][r] = NullPatternRow(n, c, r);
}

}  // namespace

// Needs boardsize 3..5 and steps within that size's minsteps..maxsteps.
void NewGame()
{
    const unsigned n = boardsize;
    const unsigned N = boards[n];
    int moves[25];
    long tries;
    int minsteps;
    uint16_t possibilities[5];
    uint16_t tempsolution[5];
    int boardsteps;
    int done;

    LoadNullPatterns(n);

    for (;;) {
        for (int r = 0; r < 5; ++r)
            board[r] = startboard[r] = clicked[r] = startclicked[r] = 0;

        for (unsigned c = 0; c < n * n; ++c) {
            moves[c] = int(c);
            if (c > 0) {
                const unsigned j = unsigned(RandomNumber()) % c;
                const int t = moves[c];
                moves[c] = moves[j];
                moves[j] = t;
            }
        }
        for (unsigned c = 0; c < steps; ++c) {
            const unsigned k = unsigned(moves[c]);
            Change(int(k % n), int(k / n));
        }

        for (tries = 0; tries < 50; ++tries) {
            minsteps = GetMinSteps();
            if (minsteps == steps)
                goto finish;
            moves[0] = int(unsigned(RandomNumber()) % (n * n));
            const unsigned k = unsigned(moves[0]);

            // Too long: take back a click of the shortest solution.
            if (minsteps > steps && (solution[k / n] >> (k % n) & 1u))
                Change(int(k % n), int(k / n));

            // Too short: click a face that no shortest solution uses.
            if (minsteps < steps) {
                for (unsigned r = 0; r < n; ++r)
                    possibilities[r] = 0;
                for (unsigned c = 0; c < N; ++c) {
                    boardsteps = 0;
                    for (unsigned r = 0; r < n; ++r) {
                        tempsolution[r] = solutions[c][r] ^ clicked[r];
                        boardsteps += CountBits(uint16_t(tempsolution[r] & ((1u << n) - 1)));
                    }
                    if (boardsteps == minsteps)
                        for (unsigned r = 0; r < n; ++r)
                            possibilities[r] |= tempsolution[r];
                }
                done = 0;
                for (unsigned x = 0; x < n && !done; ++x)
                    for (unsigned y = 0; y < n && !done; ++y)
                        if (!(possibilities[y] >> x & 1u)) {
                            Change(int(x), int(y));
                            done = 1;
                        }
                if (!done)
                    for (int twice = 0; twice < 2; ++twice) {
                        const unsigned r1 = unsigned(RandomNumber());
                        const unsigned r2 = unsigned(RandomNumber());
                        Change(int(r2 % n), int(r1 % n));
                    }
            }
        }
    }

finish:
    for (int r = 0; r < 5; ++r) {
        startboard[r] = board[r];
        startclicked[r] = clicked[r];
    }
}

// ---- Drawing the board --------------------------------------------------

void DrawBoard()
{
    const int w = piecewidths[boardsize];
    SetColor(0, 0);
    Bar(0, 0, 199, 199);
    for (int x = 0; x < boardsize; ++x)
        for (int y = 0; y < boardsize; ++y)
            PutImage(x * w, y * w, (board[y] >> x) & 1 ? smile : outsmile);
}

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
    return int16_t(from + int16_t(int16_t(to - from) * k) / 10);
}

// Brings the screen into the buffer, redraws the board there and shows it.
void RedrawAfterMove(int x0, int y0)
{
    SaveScreen();
    SetVideoPage(1);
    DrawBoard();
    SetVideoPage(0);
    ShowBuffer();
    Mouse(MOUSE_SETPOS, x0, y0);
    Mouse(MOUSE_SHOW);
}

// One move of the shortest solution as a player would make it: glide from
// (x0, y0) to the target face, show it pressed, click it, redraw. A button of
// stopmenu chosen on the way ends the move before the click and is returned;
// an empty list is never chosen.
int PlayMove(ButtonList stopmenu, int *x0, int *y0)
{
    const int w = piecewidths[boardsize];
    int c, r;
    FindTarget(&c, &r);
    const int x1 = c * w + w / 2, y1 = r * w + w / 2;

    long t = I_Clock();
    for (int k = 0;;) {
        if (int choice = CheckButtonInput(stopmenu))
            return choice;
        if (k >= GlidePositions)
            break;
        long now = I_Clock();
        if (now != t) {
            t = now;
            Mouse(MOUSE_SETPOS, GlidePoint(*x0, x1, k), GlidePoint(*y0, y1, k));
            Mouse(MOUSE_REFRESH);
            ++k;
        }
        I_IdleUntil(t + 1);  // the next step, a tick on
    }

    *x0 = x1;
    *y0 = y1;
    PushFace(c, r);
    Mouse(MOUSE_SETPOS, x1, y1);
    Mouse(MOUSE_SHOW);

    t = I_Clock();
    while (I_Clock() - t < PressedPause) {
        if (int choice = CheckButtonInput(stopmenu))
            return choice;
        I_IdleUntil(t + PressedPause);
    }

    Change(x1 / w, y1 / w);
    RedrawAfterMove(x1, y1);
    return 0;
}

}  // namespace

int Solve(ButtonList solvemenu)
{
    Mouse(MOUSE_HIDE);
    SetVideoPage(0);
    Mouse(MOUSE_HIDE);
    Mouse(MOUSE_XRANGE, 0, 200);

    int x0 = 100, y0 = 100;
    Mouse(MOUSE_SETPOS, x0, y0);
    Mouse(MOUSE_SHOW);

    while (GetMinSteps() != 0)
        if (int choice = PlayMove(solvemenu, &x0, &y0))
            return choice;
    return 0;
}

void Hint()
{
    Mouse(MOUSE_HIDE);
    SetVideoPage(0);
    Mouse(MOUSE_HIDE);

    int x0 = 100, y0 = 100, buttons;
    Mouse(MOUSE_GETPOS, &x0, &y0, &buttons);
    Mouse(MOUSE_SHOW);
    if (GetMinSteps() == 0)
        return;
    // No buttons stop a hint: nothing is read while it plays.
    PlayMove(nullptr, &x0, &y0);
}

// ---- Shared boards ------------------------------------------------------

namespace {

// The board the next "Start" plays, and what the window calls it.
SharedBoard nextboard;
bool havenextboard = false;
std::string nextid, nextlabel;

int HexValue(char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Clicks that make `rows` from the all-out board. Every solution follows
// from its first row (each later row must put out what is left lit above
// it), so trying every first row finds one if there is one; where none
// works no clicks make these faces.
bool FindClicks(unsigned n, const uint16_t rows[5], uint16_t clicks[5])
{
    const uint16_t columns = uint16_t((1u << n) - 1);
    for (unsigned first = 0; first < (1u << n); ++first) {
        uint16_t lit[5], press[5] = {0, 0, 0, 0, 0};
        std::memcpy(lit, rows, sizeof lit);
        for (unsigned y = 0; y < n; ++y) {
            press[y] = uint16_t(y == 0 ? first : lit[y - 1]);
            lit[y] ^= uint16_t((press[y] ^ (press[y] << 1) ^ (press[y] >> 1)) & columns);
            if (y > 0)
                lit[y - 1] ^= press[y];
            if (y + 1 < n)
                lit[y + 1] ^= press[y];
        }
        if (lit[n - 1] == 0) {
            std::memcpy(clicks, press, sizeof press);
            return true;
        }
    }
    return false;
}

// The game's own solver on a board that is not the one in play: the
// puzzle state it reads is lent and given back.
int MinimumOf(unsigned n, const uint16_t clicks[5])
{
    static uint16_t keptsolutions[256][14];
    std::memcpy(keptsolutions, solutions, sizeof solutions);
    uint16_t keptclicked[5], keptsolution[5];
    std::memcpy(keptclicked, clicked, sizeof clicked);
    std::memcpy(keptsolution, solution, sizeof solution);
    const uint16_t keptsize = boardsize;

    boardsize = uint16_t(n);
    LoadNullPatterns(n);
    std::memcpy(clicked, clicks, sizeof clicked);
    const int best = GetMinSteps();

    boardsize = keptsize;
    std::memcpy(solutions, keptsolutions, sizeof solutions);
    std::memcpy(clicked, keptclicked, sizeof clicked);
    std::memcpy(solution, keptsolution, sizeof solution);
    return best;
}

void PlaySharedBoard(const SharedBoard &shared)
{
    boardsize = shared.size;
    steps = shared.required;
    LoadNullPatterns(boardsize);
    for (int r = 0; r < 5; ++r) {
        board[r] = startboard[r] = shared.rows[r];
        clicked[r] = startclicked[r] = shared.clicks[r];
    }
}

std::string PlayedBoardId() { return GetBoardId(boardsize, startboard); }

// The main menu names the board its "Start" will play, if any.
void ShowNextBoard()
{
    if (havenextboard)
        I_SetBoard(nextid, "next: " + nextlabel);
    else
        I_SetBoard("", "");
}

}  // namespace

std::string GetBoardId(unsigned size, const uint16_t rows[5])
{
    uint32_t faces = 0;
    for (unsigned y = 0; y < size && y < 5; ++y)
        for (unsigned x = 0; x < size; ++x)
            if ((rows[y] >> x) & 1u)
                faces |= 1u << (y * size + x);
    char id[16];
    std::snprintf(id, sizeof id, "%u-%X", size, unsigned(faces));
    return id;
}

bool ReadBoardId(const std::string &text, SharedBoard *shared, std::string *why)
{
    const std::string id = I_BoardInText(text);
    auto refuse = [why](const std::string &reason) {
        *why = reason;
        return false;
    };
    const std::string form = "the size, a dash and hexadecimal digits, like 4-C75B";

    const std::size_t dash = id.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 >= id.size())
        return refuse(id.empty() ? "no board ID given (" + form + ")" : "not a board ID (" + form + ")");
    unsigned size = 0;
    for (std::size_t i = 0; i < dash; ++i) {
        if (id[i] < '0' || id[i] > '9')
            return refuse("not a board ID (" + form + ")");
        if (size < 100)
            size = size * 10 + unsigned(id[i] - '0');  // past 100 it is no board anyway
    }
    bool beyond = false;
    uint32_t faces = 0;
    for (std::size_t i = dash + 1; i < id.size(); ++i) {
        const int digit = HexValue(id[i]);
        if (digit < 0)
            return refuse("not a board ID: '" + std::string(1, id[i]) + "' is no hexadecimal digit");
        if (faces >> 28)
            beyond = true;  // more than any board has; the digits are still checked
        faces = (faces << 4) | uint32_t(digit);
    }
    if (size < 3 || size > 5)
        return refuse("there is no board of size " + id.substr(0, dash) + ": the sizes are 3, 4 and 5");
    const unsigned cells = size * size;
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    if (beyond || faces >> cells)
        return refuse("more faces than a " + name + " board has (" + std::to_string(cells) + ")");
    if (faces == 0)
        return refuse("every face is already out: there is nothing to solve");

    SharedBoard b;
    b.size = uint16_t(size);
    for (unsigned y = 0; y < size; ++y)
        b.rows[y] = uint16_t((faces >> (y * size)) & ((1u << size) - 1));
    if (!FindClicks(size, b.rows, b.clicks))
        return refuse("no clicks make these faces on a " + name + " board: is the ID mistyped?");
    b.required = uint16_t(MinimumOf(size, b.clicks));
    *shared = b;
    return true;
}

std::string GetDailyBoardId(unsigned date)
{
    // Everything NewGame touches, kept, so that the day's board changes
    // neither the boards that follow nor the menu's.
    static uint16_t keptsolutions[256][14];
    const uint32_t keptrandom = randomstate;
    uint16_t kept[5][5];
    std::memcpy(keptsolutions, solutions, sizeof solutions);
    std::memcpy(kept[0], board, sizeof board);
    std::memcpy(kept[1], startboard, sizeof startboard);
    std::memcpy(kept[2], clicked, sizeof clicked);
    std::memcpy(kept[3], startclicked, sizeof startclicked);
    std::memcpy(kept[4], solution, sizeof solution);

    SeedRandom(date);
    NewGame();
    const std::string id = PlayedBoardId();

    randomstate = keptrandom;
    std::memcpy(solutions, keptsolutions, sizeof solutions);
    std::memcpy(board, kept[0], sizeof board);
    std::memcpy(startboard, kept[1], sizeof startboard);
    std::memcpy(clicked, kept[2], sizeof clicked);
    std::memcpy(startclicked, kept[3], sizeof startclicked);
    std::memcpy(solution, kept[4], sizeof solution);
    return id;
}

bool TakeBoardRequest()
{
    I_AcceptBoardRequests(true);
    std::string text, label, why;
    bool took = false, refused = false;
    if (I_TakeBoardRequest(&text, &label)) {
        SharedBoard shared;
        if (ReadBoardId(text, &shared, &why)) {
            nextboard = shared;
            havenextboard = true;
            nextid = GetBoardId(shared.size, shared.rows);
            nextlabel = label.empty() ? "board " + nextid : label;
            boardsize = shared.size;
            steps = shared.required;
            took = true;
        } else {
            refused = true;
        }
    }
    ShowNextBoard();
    // After the title is set: a new title would clear the refusal's note.
    if (refused)
        I_BoardRefused(text, why);
    return took;
}

void ForgetNextBoard()
{
    havenextboard = false;
    ShowNextBoard();
}

void StartBoard()
{
    I_AcceptBoardRequests(false);
    if (havenextboard) {
        const bool resize = nextboard.size != boardsize;
        PlaySharedBoard(nextboard);
        if (resize)
            MakeSmiles();
        havenextboard = false;
        I_SetBoard(PlayedBoardId(), nextlabel);
    } else {
        NewGame();
        I_SetBoard(PlayedBoardId(), "board " + PlayedBoardId());
    }
}

void NewBoard()
{
    ClampSteps();
    NewGame();
    I_SetBoard(PlayedBoardId(), "board " + PlayedBoardId());
}
