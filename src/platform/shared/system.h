// system.h — the program's end: quit requests, the signals that make them, the exit under way.
#pragma once

// Closes the display and releases the backend (idempotent).
void Backend_Shutdown();
// True once I_Exit has begun: pumps during the shutdown handler must not
// start a second exit.
bool Platform_Exiting();
// Set from a signal handler or the window's quit; the next pump ends the
// program with status 0.
void Platform_RequestQuit();
// Ends the program if a quit was requested (and no exit is under way).
void Platform_CheckQuit();
// Called from the quit signal's handler, so async-signal-safe only: wakes
// a backend asleep in a wait that signals do not cut short (nullptr: none).
void Platform_SetQuitWake(void (*wake)());
// SIGINT, SIGTERM and SIGHUP request a quit; a file-size limit fails a
// write and a closed pipe fails it too (SIGXFSZ, SIGPIPE ignored).
void Platform_InstallSignalHandlers();
// A standard descriptor (0, 1, 2) the program was started without is
// opened on /dev/null: else the first file opened would take its number,
// and stderr's messages would land in a recording or a settings file.
void Platform_OpenStandardFiles();
// A quit was requested: a call that waits gives up.
bool Platform_QuitRequested();
