// system.cpp — heap blocks, fatal errors, the program's end, data files and
// the settings directory.
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/backend.h"
#include "platform/platform.h"

// The installed data directory; a relative one is taken from the directory
// the program itself is in, so an install moved elsewhere (or a DESTDIR
// staging) finds its data all the same.
#ifndef PIMBLY_DATADIR
#define PIMBLY_DATADIR "../share/pimbly"
#endif

namespace {
void (*shutdownHandler)() = nullptr;
bool exiting = false;
int failureStatus = 0;  // set once a fatal error has begun

bool IsFile(const std::filesystem::path &path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

namespace fs = std::filesystem;

// Empty: the current directory (until main chooses, and for every unit test).
fs::path settingsDir;

bool Exists(const fs::path &path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// $XDG_CONFIG_HOME/pimbly, or ~/.config/pimbly; a relative XDG_CONFIG_HOME
// is to be ignored, as the base directory rules say.
fs::path UserConfigDir()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return fs::path(xdg) / "pimbly";
    const char *home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd *user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    if (!home || !*home)
        return fs::path();
    return fs::path(home) / ".config" / "pimbly";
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

void I_SetFailureStatus(int status) { failureStatus = status; }

void I_Exit(int status)
{
    // A quit during a fatal error's wait must not end the program as a success.
    if (status == 0)
        status = failureStatus;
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
    I_SetFailureStatus(1);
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

std::vector<std::string> I_DataFileCandidates(const char *name)
{
    std::vector<std::string> paths;
    if (!name || !*name)
        return paths;
    auto add = [&paths](const fs::path &path) {
        std::string p = path.lexically_normal().string();
        for (const std::string &q : paths)
            if (q == p)
                return;
        paths.push_back(p);
    };
    paths.push_back(name);
    fs::path dir = ExecutableDir();
    fs::path installed = PIMBLY_DATADIR;
    if (!dir.empty()) {
        add(dir / "data" / name);
        add(dir / ".." / "share" / "pimbly" / name);
        add(dir / ".." / "share" / "games" / "pimbly" / name);
        if (installed.is_relative())
            add(dir / installed / name);
    }
    if (installed.is_absolute())
        add(installed / name);
    return paths;
}

std::string I_FindDataFile(const char *name)
{
    for (const std::string &path : I_DataFileCandidates(name))
        if (IsFile(path))
            return path;
    return "";
}

// True when the data came from the installed data directory, not from the
// current directory or data/ beside the program: an installed copy started
// elsewhere (the desktop starts it in $HOME), where a game.dat in the
// current directory belongs to someone else.
static bool RunsFromInstalledData()
{
    std::string found = I_FindDataFile("sphere.dat");
    if (found.empty() || found == "sphere.dat")
        return false;
    fs::path dir = ExecutableDir();
    return dir.empty() || found != (dir / "data" / "sphere.dat").lexically_normal().string();
}

std::string I_ChooseSettingsDir(const std::string &given)
{
#ifdef __EMSCRIPTEN__
    // The page's current directory is its persistent storage.
    settingsDir.clear();
    return I_SettingsDir();
#endif
    if (!given.empty())
        settingsDir = given;
    else if ((Exists("game.dat") || Exists("mouse.dat")) && !RunsFromInstalledData())
        settingsDir.clear();
    else
        settingsDir = UserConfigDir();  // empty without a home: the current directory
    return I_SettingsDir();
}

std::string I_SettingsDir() { return settingsDir.empty() ? "." : settingsDir.string(); }

std::string I_SettingsPath(const char *name)
{
    if (!name)
        return "";
    return settingsDir.empty() ? name : (settingsDir / name).string();
}

bool I_MakeSettingsDir()
{
    if (settingsDir.empty())
        return true;
    std::error_code made, ec;
    fs::create_directories(settingsDir, made);
    if (fs::is_directory(settingsDir, ec))
        return true;
    errno = made ? made.value() : ENOTDIR;  // why, for the save's message
    return false;
}

#ifndef __EMSCRIPTEN__  // the browser's is in web.cpp
bool I_SettingsSaved() { return true; }
#endif
