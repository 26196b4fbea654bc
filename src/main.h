// main.h — start-up and shutdown.
#pragma once

extern int mousebuttons;

struct PlatformOptions;

int Startup();
void Cleanup();

// The board of --board or --daily: checked before the start (0 or exit
// status 2), then handed to the main menu.
int CheckStartBoard(const PlatformOptions &options);
void RequestStartBoard(const PlatformOptions &options);
