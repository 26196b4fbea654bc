// main.cpp — program entry, start-up and shutdown.
#include "main.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "board.h"
#include "graphics.h"
#include "keyboard.h"
#include "menu.h"
#include "mouse.h"
#include "platform/platform.h"

int mousebuttons;

int Startup()
{
    // One generator for the whole program; --seed makes a run repeatable.
    if (I_Options().haveSeed)
        SeedRandom(I_Options().seed);
    else
        SeedRandom(unsigned(std::time(nullptr)) & 0xFFFFu);

    // Before graphics: the face sprites are built for the board size read here.
    InitBoard();

    if (!InitGraphics()) {
        I_SetFailureStatus(1);
        std::printf("This game requires VGA graphics to run.\n");
        std::fflush(stdout);
        I_Sleep(2);
        Cleanup();
        return 0;
    }
    // Our own smiling face, made with the graphics, is the window's icon.
    if (smile)
        I_SetIcon(smile + 4, smile[0] * 256 + smile[1], smile[2] * 256 + smile[3]);

    if (!InitMouse(&mousebuttons)) {
        I_SetFailureStatus(1);
        // Graphics start-up leaves the screen as the current page.
        SetColor(3, 100);
        SetTextSize(5);
        PutText(10, 10, "This game requires the use of a mouse. Make sure that");
        PutText(10, 17, "your mouse is correctly connected and that the mouse");
        PutText(10, 24, "driver is loaded before running this game.");
        I_Sleep(2);
        Cleanup();
        return 0;
    }

    InitKeyboard();
    Intro();
    SetVideoPage(1);
    ClearScreen();
    // Every button keeps the text size it was made at.
    SetTextSize(5);
    CreateButtonLists();
    return 1;
}

// Undoes only what was set up, so it serves every exit path and may run twice.
void Cleanup()
{
    FreeSmiles();
    DestroyButtonLists();
    KillMouse();
    KillKeyboard();
    KillGraphics();
}

// --board and --daily are refused before anything starts: a board ID the
// game cannot play, or a PIMBLY_TODAY that is no date. 0 or status 2.
int CheckStartBoard(const PlatformOptions &options)
{
    std::string why, today;
    SharedBoard shared;
    if (!options.board.empty() && !ReadBoardId(options.board, &shared, &why)) {
        I_BoardRefused(options.board, why);
        return 2;
    }
    if (options.daily && !I_Today(&today)) {
        std::fprintf(stderr, "pimbly: PIMBLY_TODAY is '%s', not a date YYYY-MM-DD\n", I_Shown(today).c_str());
        return 2;
    }
    return 0;
}

// Hands the board of --board or --daily to the main menu, as a paste would
// be: a recording then starts with it. The day's board is generated for the
// saved size and steps, with the generator seeded with the date.
void RequestStartBoard(const PlatformOptions &options)
{
    if (!options.board.empty())
        I_RequestBoard(options.board);
    std::string today;
    if (options.daily && I_Today(&today)) {
        ReadGameSettings(I_SettingsPath("game.dat").c_str());
        unsigned date = unsigned(std::stoul(today.substr(0, 4) + today.substr(5, 2) + today.substr(8, 2)));
        I_RequestBoard(GetDailyBoardId(date), "board of the day, " + today);
    }
}

int main(int argc, char **argv)
{
    PlatformOptions options;
    if (int status = I_ParseArgs(argc, argv, options))
        return status;
    if (options.answered)
        return 0;
    if (int status = CheckStartBoard(options))
        return status;
    if (int status = I_Init(options))
        return status;
    I_ChooseSettingsDir(options.settingsDir);
    I_SetShutdownHandler(Cleanup);
    RequestStartBoard(options);

    if (!Startup())
        I_Exit(1);

    while (MainMenu())
        Game();

    BlendOut();
    I_Exit(0);  // runs Cleanup
}
