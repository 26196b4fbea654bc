// snapshot.h — page 0 as a PNG file: a script's snap and F12.
#pragma once

#include "platform/shared/files.h"

// A script's `snap FILE`: replaces FILE (through links) whole or not at
// all; a FIFO, a device or a directory is refused without waiting.
FileReplace Snapshot_Write(const char *path);
// F12: page 0 to the first free pimbly-NNN.png in the settings directory,
// saying on stderr where it went; a recording gets a `snap` line. The
// whole picture takes the name in one step that replaces nothing (a second
// copy of the game, a link left there: the next number), and the directory
// is flushed; a kill leaves the picture or a temporary file.
void Snapshot_WriteNext();
