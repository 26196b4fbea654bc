// files.cpp — the file service: plain files read whole, files replaced crash-safely, data-file lookup, the settings directory.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/shared/files.h"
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
    int why = errno;  // a read error's, for the message
    close(fd);
    if (result != FILE_READ)
        std::string().swap(*text);
    errno = why;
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


// Reads the whole of an open file of `size` bytes from its start.
bool ReadAllAt(int fd, std::size_t size, std::string *text)
{
    text->assign(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = pread(fd, text->data() + got, size - got, off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

// All the bytes at `offset`, or false (a file-size limit stops it part-way).
bool WriteAllAt(int fd, const std::string &bytes, std::size_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// The new line over the old one with no moment at which the file holds a
// mix of the two: each step is one write, and each state between reads as
// the old numbers or the new ones with nothing but blanks after them.
// Shorter: the new line, blanks and a line end over the old length, then
// the rest cut off. Longer: blanks after the old line first, then the new
// line over all of it.
bool Overwrite(int fd, const std::string &old, const std::string &bytes)
{
    if (bytes.size() < old.size()) {
        std::string image = bytes + std::string(old.size() - bytes.size() - 1, ' ') + "\n";
        return WriteAllAt(fd, image, 0) && ftruncate(fd, off_t(bytes.size())) == 0;
    }
    if (bytes.size() > old.size() && !WriteAllAt(fd, std::string(bytes.size() - old.size(), ' '), old.size()))
        return false;
    return WriteAllAt(fd, bytes, 0);
}

// The old bytes back, as far as they changed: a write stopped by a
// file-size limit changed nothing past that limit.
void PutBack(int fd, const std::string &old)
{
    WriteAllAt(fd, old, 0);
    if (ftruncate(fd, off_t(old.size())) != 0) {
        // Nothing more can be done: the bytes that changed are back.
    }
    fsync(fd);
}

// A settings file larger than this is no settings line to rewrite.
constexpr std::size_t MAX_IN_PLACE_BYTES = std::size_t(1) << 20;

// Where no file may be created beside it: the existing file, rewritten in
// place. The old content is kept in memory; any failed step puts it back.
bool WriteInPlace(const std::string &target, const std::string &bytes)
{
    int fd = open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    std::string old;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || std::size_t(info.st_size) > MAX_IN_PLACE_BYTES
        || !ReadAllAt(fd, std::size_t(info.st_size), &old)) {
        close(fd);
        return false;
    }
    bool ok = Overwrite(fd, old, bytes) && fsync(fd) == 0;
    if (!ok)
        PutBack(fd, old);
    if (close(fd) != 0 && ok) {
        // The close is where some file systems report a failed write.
        ok = false;
        fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0) {
            PutBack(fd, old);
            close(fd);
        }
    }
    return ok;
}
}  // namespace

bool Files_WriteAndClose(int fd, const std::string &bytes)
{
    bool ok = WriteAll(fd, bytes.data(), bytes.size()) && ftruncate(fd, off_t(bytes.size())) == 0
              && fsync(fd) == 0;
    int why = errno;
    bool closed = close(fd) == 0;
    if (!ok)
        errno = why;  // the step that failed, not the close after it
    return ok && closed;
}

namespace {
const char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int TEMP_LETTERS = 6;

// The six characters after `stem`. "." of a temporary file: letters and
// digits, the last a digit, so that no word (a player's game.dat.backup)
// has the form.
bool IsTempSuffix(const char *s)
{
    for (int i = 0; i < TEMP_LETTERS; ++i)
        if (!s[i] || !std::strchr(LETTERS, s[i]))
            return false;
    return s[TEMP_LETTERS - 1] >= '0' && s[TEMP_LETTERS - 1] <= '9' && s[TEMP_LETTERS] == 0;
}
}  // namespace

int Files_CreateTemp(const std::string &target, unsigned mode, std::string *temp)
{
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Not the game's generator: a save must not change the boards that follow.
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        unsigned long r = (unsigned long)(getpid()) * 2654435761u + (unsigned long)(now.tv_nsec) +
                          (unsigned long)(++counter) * 40503u;
        std::string name = target + ".";
        for (int i = 0; i < TEMP_LETTERS - 1; ++i, r /= 36)
            name += LETTERS[r % 36];
        name += LETTERS[26 + r % 10];
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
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

// Only plain files of the exact form, ours, with no other name, untouched
// for ten minutes: a save under way in another copy of the game is younger.
void Files_RemoveStale(const std::string &target)
{
    std::string dir = DirOf(target);
    std::string stem = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1) + ".";
    DIR *d = opendir(dir.c_str());
    if (!d)
        return;
    time_t before = std::time(nullptr) - 10 * 60;
    while (const dirent *entry = readdir(d)) {
        if (std::strncmp(entry->d_name, stem.c_str(), stem.size()) != 0 || !IsTempSuffix(entry->d_name + stem.size()))
            continue;
        struct stat info;
        if (fstatat(dirfd(d), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != geteuid() || info.st_nlink != 1 || info.st_mtime > before)
            continue;
        unlinkat(dirfd(d), entry->d_name, 0);
    }
    closedir(d);
}

FileReplace Files_Replace(const char *path, const std::string &bytes, bool inPlace)
{
    std::string target = FollowLinks(path);
    if (target.empty()) {
        errno = ELOOP;
        return REPLACE_FAILED;
    }
    // A file the player may not write stays as it is, as opening it for
    // writing would have refused; one that may be written keeps its mode.
    // Anything but a plain file (a directory, a FIFO) is left alone.
    struct stat old;
    bool existed = stat(target.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode))
        return REPLACE_NOTPLAIN;
    if (existed && access(target.c_str(), W_OK) != 0)
        return REPLACE_FAILED;
    Files_RemoveStale(target);
    std::string temp;
    int fd = Files_CreateTemp(target, existed ? (old.st_mode & 0777) : 0644, &temp);
    if (fd < 0) {
        if (inPlace && existed && (errno == EACCES || errno == EPERM))
            return WriteInPlace(target, bytes) ? REPLACE_DONE : REPLACE_FAILED;
        // A directory that takes no new file at all (/proc) says there is
        // no such file, though the target is there.
        if (existed && errno == ENOENT)
            errno = EPERM;
        return REPLACE_FAILED;
    }
    if (existed) {
        // The umask must not narrow the old mode, nor a save by root take the file over.
        fchmod(fd, old.st_mode & 07777);
        if (fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Only root may give a file away; the player's own file is theirs already.
        }
    }
    if (Files_WriteAndClose(fd, bytes) && rename(temp.c_str(), target.c_str()) == 0) {
        if (renamedIn.empty() || renamedIn.back() != DirOf(target))  // a script's many snaps
            renamedIn.push_back(DirOf(target));
        return REPLACE_DONE;
    }
    int why = errno;
    unlink(temp.c_str());
    errno = why;
    return REPLACE_FAILED;
}

bool I_ReplaceFile(const char *path, const std::string &bytes, std::string *why)
{
    errno = 0;
    FileReplace result = Files_Replace(path, bytes, true);
    if (result == REPLACE_DONE)
        return true;
    int error = errno;
    struct stat info;
    if (result == REPLACE_NOTPLAIN)
        *why = stat(path, &info) == 0 && S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a plain file";
    else
        *why = error ? std::strerror(error) : "cannot be written";
    return false;
}

void Files_SyncDir(const std::string &where)
{
    int dir = open(where.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    fsync(dir);
    close(dir);
}

void Files_SyncReplaced()
{
    std::sort(renamedIn.begin(), renamedIn.end());
    renamedIn.erase(std::unique(renamedIn.begin(), renamedIn.end()), renamedIn.end());
    for (const std::string &where : renamedIn)
        Files_SyncDir(where);
    renamedIn.clear();
}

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

namespace {
// The places of the program's own copy, in order: data/ beside the
// executable, its share directories, the installed data directory.
std::vector<std::string> ProgramDataCandidates(const char *name)
{
    std::vector<std::string> paths;
    auto add = [&paths](const fs::path &path) {
        std::string p = path.lexically_normal().string();
        for (const std::string &q : paths)
            if (q == p)
                return;
        paths.push_back(p);
    };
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

// An installed copy: its sphere map is in a share directory or the
// installed data directory, not in data/ beside the program (a build tree,
// an unpacked copy). Such a copy is started anywhere (the desktop starts it
// in $HOME), where files of these names may be another program's.
bool InstalledCopy()
{
    fs::path dir = ExecutableDir();
    std::string beside = dir.empty() ? "" : (dir / "data" / "sphere.dat").lexically_normal().string();
    for (const std::string &path : ProgramDataCandidates("sphere.dat"))
        if (IsFile(path))
            return path != beside;
    return false;
}
}  // namespace

std::vector<std::string> I_DataFileCandidates(const char *name)
{
    std::vector<std::string> paths;
    if (!name || !*name)
        return paths;
    if (!InstalledCopy())
        paths.push_back(name);
    for (const std::string &path : ProgramDataCandidates(name))
        paths.push_back(path);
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
fs::path HomeDir()
{
    const char *home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd *user = getpwuid(getuid());
        home = user ? user->pw_dir : nullptr;
    }
    return home && *home ? fs::path(home) : fs::path();
}

fs::path UserConfigDir()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return fs::path(xdg) / "pimbly";
    fs::path home = HomeDir();
    return home.empty() ? home : home / ".config" / "pimbly";
}

// Absolute, without "." and "..", without a slash at the end.
fs::path Tidy(const fs::path &path)
{
    std::error_code ec;
    fs::path p = fs::absolute(path, ec).lexically_normal();
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path())
        p = p.parent_path();
    return p;
}

}  // namespace

std::string I_ChooseSettingsDir(const std::string &given)
{
    if (Platform_DisplayBackend().settingsHere)
        settingsDir.clear();
    else if (!given.empty())
        settingsDir = given;
    else if ((Exists("game.dat") || Exists("mouse.dat")) && !InstalledCopy())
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

namespace {
// Only what is missing below the nearest directory that exists, each part
// private to the player (0700); a home directory that is not there is not
// made, as a missing home is a broken account, not ours to mend. False
// with errno set when it cannot be had.
bool MakeSettingsDir()
{
    if (settingsDir.empty())
        return true;
    std::error_code ec;
    fs::path want = Tidy(settingsDir);
    std::vector<fs::path> missing;
    for (fs::path p = want; !Exists(p); p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.root_path() || !p.has_parent_path()) {
            errno = ENOENT;  // why, for the save's message
            return false;
        }
    }
    fs::path home = HomeDir();
    if (!home.empty() && std::find(missing.begin(), missing.end(), Tidy(home)) != missing.end()) {
        errno = ENOENT;  // the home itself is never made
        return false;
    }
    for (auto p = missing.rbegin(); p != missing.rend(); ++p)
        if (mkdir(p->c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    if (fs::is_directory(want, ec))
        return true;
    errno = ENOTDIR;
    return false;
}
}  // namespace

bool I_MakeSettingsDir(std::string *why)
{
    errno = 0;
    if (MakeSettingsDir())
        return true;
    if (why)
        *why = errno ? std::strerror(errno) : "cannot be made";
    return false;
}

bool I_SettingsSaved()
{
    Files_SyncReplaced();
    return Platform_Backend().settingsSaved();
}
