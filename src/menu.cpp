// menu.cpp — the main menu, the game screen, its two dialogs and saving the settings.
#include "menu.h"

#include <cstdio>
#include <string>

#include "board.h"
#include "graphics.h"
#include "help.h"
#include "keyboard.h"
#include "mouse.h"
#include "platform/platform.h"
#include "solutions.h"

ButtonList mainmenu = nullptr, gamemenu = nullptr, gameovermenu = nullptr, suredonemenu = nullptr;
uint16_t movessofar = 0, retries = 0;

namespace {

struct ButtonSpec {
    const char *label;
    int left, top;
    int keychar;  // position of the hot-key letter, -1 for none
};

// Numbers the buttons 1, 2, 3, ... in table order.
template <std::size_t N>
ButtonList BuildList(const ButtonSpec (&specs)[N])
{
    ButtonList head = nullptr, last = nullptr;
    for (std::size_t i = 0; i < N; ++i) {
        ButtonList b = CreateButton(specs[i].left, specs[i].top, 0, 0, specs[i].label,
                                    specs[i].keychar, int(i + 1));
        if (last)
            last->next = b;
        else
            head = b;
        last = b;
    }
    return head;
}

void DestroyList(ButtonList &list)
{
    DestroyButtons(list);
    list = nullptr;
}

// Both screens share the panel, its credit lines and the value boxes.
void DrawPanel()
{
    DrawButton(200, 0, 319, 199, "", -1);
    PushButton(202, 2, 317, 197);
}

void DrawValueBox(int top)
{
    SetColor(0, 0);
    Bar(220, top, 248, top + 10);
    PushButton(220, top, 248, top + 10);
}

void DrawCredits()
{
    SetColor(0, 0);
    PutText(245, 182, "Pimbly 1.0");
    PutText(245, 189, "(c) 2026");
}

void ConfinePointerToPanel()
{
    Mouse(MOUSE_XRANGE, 204, 315);
    Mouse(MOUSE_YRANGE, 4, 195);
}

// The counters go up to 65000, past what a 16-bit signed number shows.
void PutCount(int x, int y, uint16_t count) { PutLong(x, y, int32_t(count)); }

// Runs one option of the main menu; returns 1 for "Start", 0 for "Exit",
// -1 to stay on the menu.
int MainMenuOption(int option)
{
    switch (option) {
    case 1:
        Mouse(MOUSE_WHOLESCREEN);
        return 1;
    case 2:
        Help();
        break;
    case 3:
        SetColor(3, 100);
        mousexspeed = int(MainInputNum(223, 53, 1, 100));
        break;
    case 4:
        if (mousexspeed > 1)
            --mousexspeed;
        break;
    case 5:
        if (mousexspeed < 100)
            ++mousexspeed;
        break;
    case 6:
        SetColor(3, 100);
        mouseyspeed = int(MainInputNum(223, 83, 1, 100));
        break;
    case 7:
        if (mouseyspeed > 1)
            --mouseyspeed;
        break;
    case 8:
        if (mouseyspeed < 100)
            ++mouseyspeed;
        break;
    case 9:
        SetColor(3, 100);
        boardsize = uint16_t(MainInputNum(223, 113, 3, 5));
        break;
    case 10:
        if (boardsize > 3)
            --boardsize;
        break;
    case 11:
        if (boardsize < 5)
            ++boardsize;
        break;
    case 12:
        SetColor(3, 100);
        steps = uint16_t(MainInputNum(223, 143, uint32_t(minsteps[boardsize]),
                                      uint32_t(maxsteps[boardsize])));
        break;
    case 13:
        if (steps > uint16_t(minsteps[boardsize]))
            --steps;
        break;
    case 14:
        if (steps < uint16_t(maxsteps[boardsize]))
            ++steps;
        break;
    case 15:
        Save();
        break;
    case 16:
        Mouse(MOUSE_WHOLESCREEN);
        return 0;
    }
    return -1;
}

// Runs one option of the game screen; returns 1 when the player leaves it.
int GameOption(int option)
{
    switch (option) {
    case 1:
        ResetBoard();
        movessofar = 0;
        ++retries;
        DrawGameMenu();
        break;
    case 2:
        if (movessofar != 0 && SureDone() == 2)
            break;
        NewBoard();
        retries = 0;
        movessofar = 0;
        DrawGameMenu();
        break;
    case 3:
        if (movessofar != 0 && SureDone() == 2)
            break;
        Mouse(MOUSE_HIDE);
        return 1;
    case 4:
        Help();
        break;
    case 5:
        Hint();
        break;
    case 6: {
        int chosen = Solve(gamemenu);
        Mouse(MOUSE_WHOLESCREEN);  // the playback kept the pointer on the board
        // A button chosen during the playback stopped it; carry that one out.
        if (chosen)
            return GameOption(chosen);
        break;
    }
    case 7:
        SetColor(3, 100);
        mousexspeed = int(InputNum(223, 98, 1, 100));
        break;
    case 8:
        if (mousexspeed > 1)
            --mousexspeed;
        break;
    case 9:
        if (mousexspeed < 100)
            ++mousexspeed;
        break;
    case 10:
        SetColor(3, 100);
        mouseyspeed = int(InputNum(223, 128, 1, 100));
        break;
    case 11:
        if (mouseyspeed > 1)
            --mouseyspeed;
        break;
    case 12:
        if (mouseyspeed < 100)
            ++mouseyspeed;
        break;
    case 13:
        Save();
        break;
    }
    return 0;
}

// Polls a dialog's buttons until one is chosen.
int WaitForChoice(ButtonList list)
{
    for (;;) {
        int choice = CheckButtonInput(list);
        if (choice)
            return choice;
        Mouse(MOUSE_REFRESH);
    }
}

// Writes "first second\n" as the whole of the settings file `name`,
// crash-safely: a full disk or a crash leaves the old settings whole.
// 0, and why, when it could not.
int WriteSettingsFile(const char *name, int first, int second, std::string *why)
{
    char line[32];
    std::snprintf(line, sizeof line, "%d %d\n", first, second);
    return I_ReplaceFile(name, line, why) ? 1 : 0;
}

const char *const RATINGLINES[5][5] = {
    {"You got it in the right number of", "steps, but you needed to start",
     "over. Can you do the next board on", "your first try? Maybe you should",
     "just try a more challenging board."},
    {"You got it in the right number of", "steps on your first try. Can you do",
     "it again on the next board? If so, ", "you may want to try a more", "challenging board."},
    {"Not bad, but you could still do a", "little bit better. Try to perfect",
     "this board, or move on to the next", "one.", nullptr},
    {"You're getting there. Try another ", "board or two, and you might get the", "hang of it.",
     nullptr, nullptr},
    {"It looks like you could still use a", "a bit more practice. Try this board",
     "again, or practice on the next one.", nullptr, nullptr},
};

}  // namespace

// ---- Button lists -------------------------------------------------------

void CreateButtonLists()
{
    CreateMainMenuButtonList();
    CreateGameMenuButtonList();
    CreateGameOverButtonList();
    CreateSureDoneButtonList();
    CreateHelpButtonList();
}

void DestroyButtonLists()
{
    DestroyList(mainmenu);
    DestroyList(gamemenu);
    DestroyList(gameovermenu);
    DestroyList(suredonemenu);
    DestroyList(helpmenu);
    donehelpmenu = nullptr;  // the tail of helpmenu, gone with it
    DestroyList(demomenu);
}

// ---- Main menu ----------------------------------------------------------

void CreateMainMenuButtonList()
{
    static const ButtonSpec specs[] = {
        {"Start", 205, 5, 0},
        {"Help", 255, 5, 0},
        {"Set Mouse Hor. Speed", 205, 35, 4},
        {"-", 205, 50, -1},
        {"+", 255, 50, -1},
        {"Set Mouse Vert. Speed", 205, 65, 10},
        {"-", 205, 80, -1},
        {"+", 255, 80, -1},
        {"Board Size", 205, 95, 0},
        {"-", 205, 110, -1},
        {"+", 255, 110, -1},
        {"Puzzle Steps", 205, 125, 1},
        {"-", 205, 140, -1},
        {"+", 255, 140, -1},
        {"Save Settings", 205, 155, 1},
        {"Exit", 205, 170, 0},
    };
    mainmenu = BuildList(specs);
}

int MainMenu()
{
    long lastchange = 0;
    // A board handed in before the menu (--board, --daily) sets its values.
    if (TakeBoardRequest())
        MakeSmiles();
    ConfinePointerToPanel();
    Mouse(MOUSE_SETPOS, 260, 100);
    DrawMainMenu();
    for (;;) {
        // A board pasted meanwhile: its size and steps, shown at once.
        if (TakeBoardRequest()) {
            MakeSmiles();
            DrawMainMenu();
        }
        // The board keeps changing by itself while the menu waits.
        if (I_Clock() > lastchange + 300) {
            ChangeRandom();
            DrawBoard();
            ShowBuffer();
            lastchange = I_Clock();
        }
        I_IdleUntil(lastchange + 301);  // the next idle change
        // Number entry clears its field with the background colour.
        SetColor(0, 0);
        SetBackgroundColor(0, 0);
        int option = CheckButtonInput(mainmenu);
        if (option == 0) {
            Mouse(MOUSE_REFRESH);
            continue;
        }
        int result = MainMenuOption(option);
        if (result >= 0)
            return result;
        if (option >= 9 && option <= 14)
            ForgetNextBoard();  // the player's own size and steps from now on
        if (option >= 9 && option <= 11)
            MakeSmiles();
        ClampSteps();
        // Read before confining: the driver pulls a pointer left over the
        // board to the panel's edge, and it belongs in the middle.
        int x, y, buttons;
        Mouse(MOUSE_GETPOS, &x, &y, &buttons);
        ConfinePointerToPanel();
        if (x < 204)
            Mouse(MOUSE_SETPOS, 260, 100);
        Mouse(MOUSE_SETSPEED, mousexspeed, mouseyspeed, MOUSE_THRESHOLD);
        DrawMainMenu();
    }
}

void DrawMainMenu()
{
    SetVideoPage(1);
    SetTextSize(5);
    DrawBoard();
    DrawPanel();
    for (int i = 0; i < 4; ++i)
        DrawValueBox(50 + 30 * i);

    SetColor(0, 0);
    PutText(265, 98, "( -  )");
    PutInt(268, 98, 3);
    PutInt(277, 98, 5);
    PutText(275, 128, "(  -   )");
    PutInt(278, 128, minsteps[boardsize]);
    PutInt(292, 128, maxsteps[boardsize]);
    DrawCredits();

    SetColor(3, 100);
    PutInt(223, 53, int16_t(mousexspeed));
    PutInt(223, 83, int16_t(mouseyspeed));
    PutInt(223, 113, int16_t(boardsize));
    PutInt(223, 143, int16_t(steps));

    DrawButtons(mainmenu);
    Mouse(MOUSE_SHOW);
    ShowBuffer();
}

// ---- Game screen --------------------------------------------------------

void CreateGameMenuButtonList()
{
    static const ButtonSpec specs[] = {
        {"Restart this board", 205, 5, 0},
        {"Try a new board", 205, 20, 0},
        {"Back to the Main Menu", 205, 35, 0},
        {"Help", 205, 50, 0},
        {"Hint", 235, 50, 1},
        {"Solve", 265, 50, 0},
        {"Set Mouse Hor. Speed", 205, 80, 4},
        {"-", 205, 95, -1},
        {"+", 255, 95, -1},
        {"Set Mouse Vert. Speed", 205, 110, 10},
        {"-", 205, 125, -1},
        {"+", 255, 125, -1},
        {"Save Settings", 205, 140, 1},
    };
    gamemenu = BuildList(specs);
}

void Game()
{
    int lastx = -1, lasty = -1;
    StartBoard();
    movessofar = 0;
    retries = 0;
    Mouse(MOUSE_SETPOS, 100, 100);
    DrawGameMenu();
    ResetGameKeys(&lastx, &lasty);
    for (;;) {
        CheckGameKeys(false);
        if (CheckGameInput(&lastx, &lasty)) {
            Change(lastx, lasty);
            ++movessofar;
            DrawGameMenu();
            lastx = lasty = -1;
            if (CheckGameOver() == 1) {
                switch (GameOver()) {
                case 1:
                    NewBoard();
                    movessofar = 0;
                    retries = 0;
                    DrawGameMenu();
                    break;
                case 2:
                    ResetBoard();
                    movessofar = 0;
                    ++retries;
                    DrawGameMenu();
                    break;
                default:
                    return;
                }
                ResetGameKeys(&lastx, &lasty);  // a key pressed in the dialog is no press here
            }
        }
        int option = CheckButtonInput(gamemenu);
        if (option == 0) {
            Mouse(MOUSE_REFRESH);
            continue;
        }
        if (GameOption(option))
            return;
        ResetGameKeys(&lastx, &lasty);  // a key left held by the option is no press here
        // Every press, even one that changed nothing, hands the speeds over again.
        Mouse(MOUSE_SETSPEED, mousexspeed, mouseyspeed, MOUSE_THRESHOLD);
        DrawGameMenu();
    }
}

void DrawGameMenu()
{
    SetVideoPage(1);
    DrawBoard();
    SetTextSize(5);
    DrawPanel();
    for (int i = 0; i < 2; ++i)
        DrawValueBox(95 + 30 * i);

    SetColor(3, 100);
    PutInt(223, 98, int16_t(mousexspeed));
    PutInt(223, 128, int16_t(mouseyspeed));
    DrawButtons(gamemenu);
    DrawCredits();

    if (movessofar > 65000)
        movessofar = 65000;
    if (retries > 65000)
        retries = 65000;
    SetColor(0, 0);
    PutText(205, 158, "Puzzle Steps");
    PutInt(270, 158, int16_t(steps));
    PutText(205, 165, "Moves So Far");
    PutCount(270, 165, movessofar);
    PutText(205, 172, "Retries");
    PutCount(270, 172, retries);

    Mouse(MOUSE_SHOW);
    ShowBuffer();
}

// ---- Dialogs ------------------------------------------------------------

void CreateSureDoneButtonList()
{
    static const ButtonSpec specs[] = {
        {"Yes", 130, 100, 0},
        {"No", 170, 100, 0},
    };
    suredonemenu = BuildList(specs);
}

void CreateGameOverButtonList()
{
    static const ButtonSpec specs[] = {
        {"Try a new board", 20, 150, 0},
        {"Retry this board", 104, 150, 0},
        {"Back to the Main Menu", 190, 150, 0},
    };
    gameovermenu = BuildList(specs);
}

int SureDone()
{
    SetVideoPage(0);
    Mouse(MOUSE_HIDE);
    FadeScreen();
    DrawButton(55, 70, 265, 120, "", -1);
    PushButton(57, 72, 263, 118);
    SetColor(0, 0);
    SetTextSize(8);
    PutText(64, 80, "Are you sure you want to");
    PutText(72, 90, "give up on this board?");
    SetTextSize(5);
    DrawButtons(suredonemenu);
    Mouse(MOUSE_SHOW);
    return WaitForChoice(suredonemenu);
}

int GameRating(unsigned moves, unsigned puzzlesteps, unsigned retried)
{
    // Unsigned 16-bit throughout, as the counters are.
    moves &= 0xFFFFu;
    puzzlesteps &= 0xFFFFu;
    if (moves == puzzlesteps)
        return retried != 0 ? 1 : 2;
    if (moves <= (puzzlesteps * 12 & 0xFFFFu) / 10)
        return 3;
    if (moves <= (puzzlesteps * 15 & 0xFFFFu) / 10)
        return 4;
    return 5;
}

namespace {
// The dialog's face: the counts, the rating's lines and the buttons.
void DrawGameOver()
{
    DrawButton(10, 50, 310, 170, "", -1);
    PushButton(12, 52, 308, 168);

    SetColor(0, 0);
    SetTextSize(5);
    PutText(40, 60, "Moves Required");
    PutText(40, 70, "Moves Taken");
    PutText(40, 80, "Retries Used");
    PutText(111, 60, ":");
    PutText(111, 70, ":");
    PutText(111, 80, ":");
    PutInt(115, 60, int16_t(steps));
    PutCount(115, 70, movessofar);
    PutCount(115, 80, retries);

    SetTextSize(8);
    const char *const *lines = RATINGLINES[GameRating(movessofar, steps, retries) - 1];
    for (int i = 0; i < 5 && lines[i]; ++i)
        PutText(20, 90 + 10 * i, lines[i]);

    SetTextSize(5);
    DrawButtons(gameovermenu);
    Mouse(MOUSE_SHOW);
}
}  // namespace

int GameOver()
{
    SetVideoPage(0);
    Mouse(MOUSE_HIDE);
    FadeScreen();
    // The result may be shared from the moment the dialog's counts show.
    return I_OfferResult(movessofar, steps, retries, [] {
        DrawGameOver();
        return WaitForChoice(gameovermenu);
    });
}

// ---- Saving -------------------------------------------------------------

namespace {
// What the last failed save stopped at: "path: reason", for stderr.
std::string saveFailure;

int SaveFailed(const std::string &path, const std::string &why)
{
    saveFailure = I_ShownPath(path) + ": " + why;
    return 0;
}

int WriteOne(const char *name, int first, int second)
{
    std::string path = I_SettingsPath(name), why;
    return WriteSettingsFile(path.c_str(), first, second, &why) ? 1 : SaveFailed(path, why);
}
}  // namespace

int WriteSettings()
{
    saveFailure.clear();
    std::string why;
    if (!I_MakeSettingsDir(&why))
        return SaveFailed(I_SettingsDir(), why);
    int ok = WriteOne("mouse.dat", mousexspeed, mouseyspeed);
    if (ok)
        ok = WriteOne("game.dat", boardsize, steps);
    // The renames made to last; a browser's storage takes them only now.
    if (!I_SettingsSaved() && ok)
        ok = SaveFailed(I_SettingsPath("mouse.dat") + " and " + I_SettingsPath("game.dat"),
                        "the storage refused them");
    return ok;
}

void Save()
{
    SetVideoPage(0);
    Mouse(MOUSE_HIDE);
    DrawButton(100, 85, 220, 115, "", -1);
    PushButton(102, 87, 218, 113);
    SetTextSize(5);
    SetColor(0, 0);
    PutText(105, 90, "Saving Settings To Disk.");
    PutText(105, 97, "If an error message ");
    PutText(105, 104, "displays, choose fail.");
    Mouse(MOUSE_SHOW);

    // Let go of the keyboard while the files are written, as a disk prompt needs it.
    KillKeyboard();
    int ok = WriteSettings();
    InitKeyboard();

    if (!ok) {
        std::fprintf(stderr, "pimbly: cannot save %s\n", saveFailure.c_str());
        Mouse(MOUSE_HIDE);
        DrawButton(75, 61, 245, 139, "", -1);
        PushButton(77, 63, 243, 137);
        SetTextSize(5);
        SetColor(0, 0);
        static const char *const lines[] = {
            "I was unable to save the settings", "to disk. You are running this",
            "game from a disk that is either ", "full or write protected. You ",
            "should copy this game to a ", "directory on your hard drive (ie ",
            "c:\\pimbly) before playing again.",
        };
        for (int i = 0; i < 7; ++i)
            PutText(80, 66 + 7 * i, lines[i]);
        SetColor(0, 100);
        PutText(100, 125, "Press any key to continue");
        WaitKey();
    }
    SetVideoPage(1);
}
