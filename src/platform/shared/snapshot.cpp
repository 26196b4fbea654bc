// snapshot.cpp — page 0 as a PNG with the current palette: a script's `snap`, the window's F12.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/shared/snapshot.h"
#include "platform/shared/files.h"
#include "platform/shared/png.h"
#include "platform/headless/record.h"
#include "platform/shared/shown.h"
#include "platform/platform.h"

namespace {
constexpr int MAX_SNAPSHOT_NUMBER = 999;  // pimbly-001.png .. pimbly-999.png

std::string ScreenPng() { return Platform_Png(I_Screen, SCREENWIDTH, SCREENHEIGHT, I_Palette()); }

// `temp` takes the name `path` unless something has that name already
// (EEXIST), never through a link there. In one step where the file system
// can: a kill leaves the temporary file (which a later snapshot clears
// away once it is old) or the snapshot, never an empty name.
bool MoveToFreeName(const std::string &temp, const std::string &path)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // Else a second name, then the first one taken away.
    if (link(temp.c_str(), path.c_str()) != 0)
        return false;
    unlink(temp.c_str());
    return true;
}
}  // namespace

FileReplace Snapshot_Write(const char *path)
{
    std::string png = ScreenPng();
    if (png.empty()) {
        errno = ENOMEM;
        return REPLACE_FAILED;
    }
    FileReplace result = Files_Replace(path, png, false);
    if (result == REPLACE_DONE)
        Files_SyncReplaced();
    return result;
}

bool I_WriteSnapshot(const char *path) { return Snapshot_Write(path) == REPLACE_DONE; }

// The picture is whole in a temporary file before a name is taken; it then
// takes the first free name in one step.
void Snapshot_WriteNext()
{
    std::string png = ScreenPng();
    std::string stem = I_SettingsPath("pimbly.png"), temp;
    int fd = -1;
    if (!png.empty() && I_MakeSettingsDir()) {
        Files_RemoveStale(stem);
        fd = Files_CreateTemp(stem, 0644, &temp);
    }
    if (fd < 0 || !Files_WriteAndClose(fd, png)) {
        std::fprintf(stderr, "pimbly: cannot write a snapshot in %s: %s\n", I_ShownPath(I_SettingsDir()).c_str(),
                     std::strerror(errno));
        if (fd >= 0)
            unlink(temp.c_str());
        return;
    }
    for (int n = 1; n <= MAX_SNAPSHOT_NUMBER; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "pimbly-%03d.png", n);
        std::string path = I_SettingsPath(name);
        if (MoveToFreeName(temp, path)) {
            Files_SyncDir(I_SettingsDir());
            std::fprintf(stderr, "pimbly: wrote %s\n", I_ShownPath(path).c_str());
            Record_Snap(name);
            return;
        }
        if (errno == EEXIST)
            continue;
        int why = errno;
        unlink(temp.c_str());
        std::fprintf(stderr, "pimbly: cannot write %s: %s\n", I_ShownPath(path).c_str(), std::strerror(why));
        return;
    }
    unlink(temp.c_str());
    std::fprintf(stderr, "pimbly: no free snapshot name left\n");
}
