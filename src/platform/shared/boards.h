// boards.h — board IDs handed in (--board, --daily, the clipboard, a script), seen from the backends.
#pragma once

// Counts the changes of the board the game names, for a backend that shows it.
long Platform_BoardChanges();
