// backend.h — what the two backends (window, headless) provide to the
// platform's common code. Not for the game: the game sees platform.h only.
#pragma once

#include <cstdint>

// Closes the display and releases the backend (idempotent).
void Backend_Shutdown();
