// help.h — the help pages and the guided demo.
#pragma once

#include "io.h"

extern ButtonList helpmenu, donehelpmenu, demomenu;

void Help();
void CreateHelpButtonList();
void DrawHelpMenu();
void HelpMainMenu();
void HelpGameMenu();
void HelpObject();
void HelpHowToPlay();

void HelpDemo();
void DrawDemoMenu();
int DemoCorner();
int DemoEdge();
int DemoMiddle();
int DemoClickTwice();
int DemoSolution();
