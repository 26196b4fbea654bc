// system.cpp — heap blocks, fatal errors, the program's end and data files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/backend.h"
#include "platform/platform.h"

#ifndef PIMBLY_DATADIR
#define PIMBLY_DATADIR "/usr/share/pimbly"
#endif

namespace {
void (*shutdownHandler)() = nullptr;
bool exiting = false;

bool IsFile(const std::filesystem::path &path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

std::filesystem::path ExecutableDir()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}
}  // namespace

void I_SetShutdownHandler(void (*handler)()) { shutdownHandler = handler; }

bool Platform_Exiting() { return exiting; }

void I_Exit(int status)
{
    if (!exiting) {
        exiting = true;
        if (shutdownHandler)
            shutdownHandler();
        Backend_Shutdown();
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

void I_OutOfMemory()
{
    std::fputs("Out of memory error: aborting!\n", stdout);
    std::fflush(stdout);
    I_Sleep(2);
    I_Exit(1);
}

void *I_Alloc(std::size_t bytes)
{
    void *block = std::malloc(bytes ? bytes : 1);
    if (!block)
        I_OutOfMemory();
    return block;
}

void I_Free(void *block) { std::free(block); }

std::string I_FindDataFile(const char *name)
{
    if (!name || !*name)
        return "";
    if (IsFile(name))
        return name;
    std::filesystem::path dir = ExecutableDir();
    if (!dir.empty() && IsFile(dir / "data" / name))
        return (dir / "data" / name).string();
    std::filesystem::path installed = std::filesystem::path(PIMBLY_DATADIR) / name;
    if (IsFile(installed))
        return installed.string();
    return "";
}

std::string I_SettingsPath(const char *name) { return name ? name : ""; }

bool I_MakeSettingsDir() { return true; }

#ifndef __EMSCRIPTEN__  // the browser's is in web.cpp
bool I_SettingsSaved() { return true; }
#endif
