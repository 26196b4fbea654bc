// snapshot.cpp — page 0 as a PNG with the current palette: a script's `snap`, the window's F12.
#include <cstdio>
#include <filesystem>

#include "platform/backend.h"
#include "platform/platform.h"

bool I_WriteSnapshot(const char *path)
{
    std::string png = Platform_Png(I_Screen, SCREENWIDTH, SCREENHEIGHT, I_Palette());
    if (png.empty())
        return false;
    std::FILE *file = std::fopen(path, "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // A full disk shows up at the flush or the close, not at the writes.
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        std::remove(path);
    return ok;
}

void Snapshot_WriteNext()
{
    for (int n = 1; n <= 999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "pimbly-%03d.png", n);
        std::string path = I_SettingsPath(name);
        std::error_code ec;
        if (std::filesystem::exists(path, ec) || ec)
            continue;
        if (I_MakeSettingsDir() && I_WriteSnapshot(path.c_str())) {
            std::fprintf(stderr, "pimbly: wrote %s\n", path.c_str());
            Record_Snap(name);
        } else
            std::fprintf(stderr, "pimbly: cannot write %s\n", path.c_str());
        return;
    }
    std::fprintf(stderr, "pimbly: no free snapshot name left\n");
}
