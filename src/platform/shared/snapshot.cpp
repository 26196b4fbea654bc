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
#include "platform/platform.h"

namespace {
std::string ScreenPng() { return Platform_Png(I_Screen, SCREENWIDTH, SCREENHEIGHT, I_Palette()); }
}  // namespace

FileReplace Snapshot_Write(const char *path)
{
    std::string png = ScreenPng();
    if (png.empty()) {
        errno = ENOMEM;
        return REPLACE_FAILED;
    }
    return Files_Replace(path, png, false);
}

bool I_WriteSnapshot(const char *path) { return Snapshot_Write(path) == REPLACE_DONE; }

// The picture is whole in a temporary file before a name is taken; the name
// is then made exclusively (never through a link, never one another copy of
// the game has just made) and the picture renamed over it.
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
        std::fprintf(stderr, "pimbly: cannot write a snapshot in %s: %s\n", I_SettingsDir().c_str(),
                     std::strerror(errno));
        if (fd >= 0)
            unlink(temp.c_str());
        return;
    }
    for (int n = 1; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "pimbly-%03d.png", n);
        std::string path = I_SettingsPath(name);
        int taken = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (taken < 0 && errno == EEXIST)
            continue;
        bool ok = taken >= 0 && close(taken) == 0 && rename(temp.c_str(), path.c_str()) == 0;
        int why = errno;
        if (ok) {
            std::fprintf(stderr, "pimbly: wrote %s\n", path.c_str());
            Record_Snap(name);
            return;
        }
        if (taken >= 0)
            unlink(path.c_str());
        unlink(temp.c_str());
        std::fprintf(stderr, "pimbly: cannot write %s: %s\n", path.c_str(), std::strerror(why));
        return;
    }
    unlink(temp.c_str());
    std::fprintf(stderr, "pimbly: no free snapshot name left\n");
}
