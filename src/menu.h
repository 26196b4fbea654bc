// menu.h — the main menu, the game screen, the dialogs and saving.
#pragma once

#include <cstdint>

#include "io.h"

extern ButtonList mainmenu, gamemenu, gameovermenu, suredonemenu;
extern uint16_t movessofar, retries;

void CreateButtonLists();
void DestroyButtonLists();

int MainMenu();
void CreateMainMenuButtonList();
void DrawMainMenu();

void Game();
void CreateGameMenuButtonList();
void DrawGameMenu();

int SureDone();
int GameOver();
int GameRating(unsigned moves, unsigned puzzlesteps, unsigned retried);  // 1..5, as GameOver rates
void CreateSureDoneButtonList();
void CreateGameOverButtonList();

void Save();
int WriteSettings();  // 1 when both files were written, 0 on failure
