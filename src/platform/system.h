// system.h — what the program's start needs before anything is parsed or
// printed (system.cpp).
#pragma once

// A standard descriptor (0, 1, 2) the program was started without is
// opened on /dev/null: else the first file opened would take its number,
// and stderr's messages would land in a recording or a settings file.
void Platform_OpenStandardFiles();
