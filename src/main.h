// main.h — start-up and shutdown.
#pragma once

extern int mousebuttons;

int Startup();
void Cleanup();
