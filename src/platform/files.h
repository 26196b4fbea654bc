// files.h — what files.cpp gives snapshots besides the file service in
// backend.h: their renames made to last.
#pragma once

#include <string>

// Flushes the directory `dir` itself, so that a rename into it survives a
// crash; where a file system cannot, the files are there all the same.
void Files_SyncDir(const std::string &dir);
// The same for every directory a replacement was renamed into since the
// last call (I_SettingsSaved calls it too).
void Files_SyncReplaced();
