// files.h — what snapshots share with the settings: crash-safe replace and temporary files.
#pragma once

#include <string>

enum FileReplace {
    REPLACE_DONE,
    REPLACE_NOTPLAIN,  // the target (through links) is a FIFO, a device, a directory: untouched
    REPLACE_FAILED,    // errno says why; the old file is as it was
};
// I_ReplaceFile for any file: through links, a temporary file beside the
// target, renamed over it. `inPlace`: where no file may be created beside
// an existing one, that one is rewritten in place (for a line of settings:
// each state between reads as the old line or the new one).
FileReplace Files_Replace(const char *path, const std::string &bytes, bool inPlace);
// A fresh `target`.XXXXXX, created exclusively and never through a link;
// its descriptor, or -1.
int Files_CreateTemp(const std::string &target, unsigned mode, std::string *temp);
// Writes the bytes, flushes them to the disk and closes; false (errno set)
// if any step failed.
bool Files_WriteAndClose(int fd, const std::string &bytes);
// Removes the temporary files of `target` (the form Files_CreateTemp makes,
// plain, ours) that a killed write left more than ten minutes ago.
void Files_RemoveStale(const std::string &target);
// Flushes the directory `dir` itself, so that a rename into it survives a
// crash; where a file system cannot, the files are there all the same.
void Files_SyncDir(const std::string &dir);
// The same for every directory a replacement was renamed into since the
// last call (I_SettingsSaved calls it too).
void Files_SyncReplaced();
