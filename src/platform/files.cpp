// files.cpp — the file service: plain files read whole, files replaced crash-safely, data-file lookup, the settings directory.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/backend.h"
#include "platform/platform.h"

// The installed data directory; a relative one is taken from the directory
// the program itself is in, so an install moved elsewhere (or a DESTDIR
// staging) finds its data all the same.
#ifndef PIMBLY_DATADIR
#define PIMBLY_DATADIR "../share/pimbly"
#endif

namespace fs = std::filesystem;

// ---- Reading ------------------------------------------------------------------

// Only a plain file is read: a directory would read as an empty file and a
// FIFO or a device would block, so both are refused without waiting.
FileRead I_ReadFile(const char *path, std::size_t maxBytes, std::string *text)
{
    text->clear();
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return FILE_MISSING;
    struct stat info;
    FileRead result = FILE_READ;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        result = FILE_NOTPLAIN;
    else if (std::size_t(info.st_size) > maxBytes)
        result = FILE_TOOBIG;
    if (result != FILE_READ) {
        close(fd);
        return result;
    }
    try {
        text->reserve(std::size_t(info.st_size));
        char chunk[65536];
        for (;;) {
            ssize_t n = read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = FILE_FAILED;
                break;
            }
            if (n == 0)
                break;
            // A file that grew while being read is no longer the file sized above.
            if (text->size() + std::size_t(n) > maxBytes) {
                result = FILE_TOOBIG;
                break;
            }
            text->append(chunk, std::size_t(n));
        }
    } catch (const std::bad_alloc &) {
        result = FILE_NOMEMORY;
    }
    close(fd);
    if (result != FILE_READ)
        std::string().swap(*text);
    return result;
}

// ---- Replacing ----------------------------------------------------------------

namespace {
// Directories a rename went into since the last Files_SyncReplaced.
std::vector<std::string> renamedIn;

std::string DirOf(const std::string &path)
{
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links to the file they name, which need not exist yet.
// "" when the chain is too long or a link cannot be read.
std::string FollowLinks(std::string path)
{
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char target[4096];
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0)
            return "";
        target[n] = 0;
        path = target[0] == '/' ? std::string(target) : DirOf(path) + "/" + target;
    }
    return "";
}

// All the bytes, or false; a signal in between does not cut them short.
bool WriteAll(int fd, const char *text, std::size_t length)
{
    while (length > 0) {
        ssize_t n = write(fd, text, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text += n;
        length -= std::size_t(n);
    }
    return true;
}

// Writes the bytes, flushes them to the disk and closes; false if any step fails.
bool WriteAndClose(int fd, const std::string &bytes)
{
    bool ok = WriteAll(fd, bytes.data(), bytes.size());
    ok = ok && ftruncate(fd, off_t(bytes.size())) == 0;
    ok = ok && fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

// A fresh temporary file beside `target`, created exclusively and never
// through a link, so nothing left there (a file, a FIFO, a link) is used.
int CreateTemp(const std::string &target, mode_t mode, std::string *temp)
{
    static unsigned counter = 0;
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Not the game's generator: a save must not change the boards that follow.
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long r = (unsigned long)(getpid()) * 2654435761u + (unsigned long)(now.tv_nsec) +
                          (unsigned long)(++counter) * 40503u;
        std::string name = target + ".";
        for (int i = 0; i < 6; ++i, r /= 36)
            name += letters[r % 36];
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            *temp = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// Where no file may be created beside it: the existing file, written in
// place. Not crash-proof, but the player's choice is kept.
bool WriteInPlace(const std::string &target, const std::string &bytes)
{
    int fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    return WriteAndClose(fd, bytes);
}
}  // namespace

bool I_ReplaceFile(const char *path, const std::string &bytes)
{
    std::string target = FollowLinks(path);
    if (target.empty())
        return false;
    // A file the player may not write stays as it is, as opening it for
    // writing would have refused; one that may be written keeps its mode.
    // Anything but a plain file (a directory, a FIFO) is left alone.
    struct stat old;
    bool existed = stat(target.c_str(), &old) == 0;
    if (existed && (!S_ISREG(old.st_mode) || access(target.c_str(), W_OK) != 0))
        return false;
    std::string temp;
    int fd = CreateTemp(target, existed ? (old.st_mode & 0777) : 0644, &temp);
    if (fd < 0) {
        if (existed && (errno == EACCES || errno == EPERM))
            return WriteInPlace(target, bytes);
        return false;
    }
    if (existed) {
        // The umask must not narrow the old mode, nor a save by root take the file over.
        fchmod(fd, old.st_mode & 07777);
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; the player's own file is theirs already.
        }
    }
    if (WriteAndClose(fd, bytes) && rename(temp.c_str(), target.c_str()) == 0) {
        renamedIn.push_back(DirOf(target));
        return true;
    }
    unlink(temp.c_str());
    return false;
}

namespace {
// Makes the renames themselves survive a crash; where a file system cannot
// do this, the files are written all the same.
void SyncReplaced()
{
    std::sort(renamedIn.begin(), renamedIn.end());
    renamedIn.erase(std::unique(renamedIn.begin(), renamedIn.end()), renamedIn.end());
    for (const std::string &where : renamedIn) {
        int dir = open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            continue;
        fsync(dir);
        close(dir);
    }
    renamedIn.clear();
}
}  // namespace

// ---- Data files -----------------------------------------------------------------

namespace {
bool IsFile(const fs::path &path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

fs::path ExecutableDir()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}
}  // namespace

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

// ---- The settings directory --------------------------------------------------------

namespace {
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

// True when the data came from the installed data directory, not from the
// current directory or data/ beside the program: an installed copy started
// elsewhere (the desktop starts it in $HOME), where a game.dat in the
// current directory belongs to someone else.
bool RunsFromInstalledData()
{
    std::string found = I_FindDataFile("sphere.dat");
    if (found.empty() || found == "sphere.dat")
        return false;
    fs::path dir = ExecutableDir();
    return dir.empty() || found != (dir / "data" / "sphere.dat").lexically_normal().string();
}
}  // namespace

std::string I_ChooseSettingsDir(const std::string &given)
{
    if (Platform_DisplayBackend().settingsHere)
        settingsDir.clear();
    else if (!given.empty())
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

bool I_SettingsSaved()
{
    SyncReplaced();
    return Platform_Backend().settingsSaved();
}
