// game_here.h — the game's start-up and outer loop run in this process, as
// main runs them, for a test or benchmark that reaches into the process
// while the game plays (a virtual gamepad attached beside it).
#pragma once

#include <unistd.h>

#include <cstdio>

#include "board.h"
#include "graphics.h"
#include "keyboard.h"
#include "menu.h"
#include "mouse.h"
#include "platform/platform.h"

// Start-up as main has it, after I_Init; false when the game cannot start.
inline bool StartGameHere(unsigned seed)
{
    SeedRandom(seed);
    InitBoard();
    int buttons = 0;
    if (!InitGraphics() || !InitMouse(&buttons))
        return false;
    InitKeyboard();
    Intro();
    SetVideoPage(1);
    ClearScreen();
    SetTextSize(5);
    CreateButtonLists();
    return true;
}

// The game's own clean-up; the process then ends at once with status 0,
// leaving what the X libraries keep for the life of a process (the leak
// checker would lay it at the test's door).
inline void EndGameHere()
{
    FreeSmiles();
    DestroyButtonLists();
    KillMouse();
    KillKeyboard();
    KillGraphics();
    std::fflush(nullptr);
    _exit(0);
}

// The main menu and the game in turn until "Exit".
[[noreturn]] inline void PlayGameHere()
{
    while (MainMenu())
        Game();
    BlendOut();
    I_Exit(0);
}
