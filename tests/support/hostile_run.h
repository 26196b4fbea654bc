// hostile_run.h — the real game started among traps: a file-size limit, a
// stderr of the test's choosing, as an unprivileged player, killed at will.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/support.h"

namespace hostile {

namespace fs = std::filesystem;
using support::ReadFile;
using support::WriteFile;

// PIMBLY_TEST_BINARY runs these tests against another build (the one
// before a change, to see them fail there).
inline std::string Binary()
{
    const char *other = std::getenv("PIMBLY_TEST_BINARY");
    return other && *other ? other : PIMBLY_BINARY;
}

struct Launch {
    fs::path dir;                   // the current directory
    std::vector<std::string> args;
    std::vector<std::string> env;   // "NAME=value" sets, "NAME" removes
    long fileLimit;                 // RLIMIT_FSIZE in bytes, -1 for none
    bool asPlayer;                  // as nobody when the test runs as root
    int errFd;                      // stderr; -1: `log`/stderr.txt
    fs::path log;                   // where stdout.txt and stderr.txt go ("" = dir)
    Launch(fs::path d, std::vector<std::string> a, std::vector<std::string> e = {}, long limit = -1,
           bool player = false, int err = -1, fs::path logDir = {})
        : dir(std::move(d)), args(std::move(a)), env(std::move(e)), fileLimit(limit), asPlayer(player),
          errFd(err), log(std::move(logDir))
    {
    }
};

inline bool Root() { return geteuid() == 0; }

// Started, not waited for.
inline pid_t Start(const Launch &l)
{
    fs::path log = l.log.empty() ? l.dir : l.log;
    std::string out = (log / "stdout.txt").string(), err = (log / "stderr.txt").string();
    std::string binary = Binary();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = l.errFd >= 0 ? l.errFd : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(126);
        if (chdir(l.dir.c_str()) != 0)
            _exit(126);
        setenv("XDG_CONFIG_HOME", (fs::absolute(log) / ".config").c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the X libraries keep what they allocate
        for (const std::string &v : l.env) {
            size_t eq = v.find('=');
            if (eq == std::string::npos)
                unsetenv(v.c_str());
            else
                setenv(v.substr(0, eq).c_str(), v.c_str() + eq + 1, 1);
        }
        // What the game is started with, not what it inherits from the test.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        if (l.asPlayer && Root() && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(125);
        if (l.fileLimit >= 0) {
            rlimit limit{rlim_t(l.fileLimit), rlim_t(l.fileLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char *> argv{binary.data()};
        for (const std::string &a : l.args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

constexpr int HUNG = -1;

// The exit status; 128 + the signal when one ended it; HUNG when it was
// still running after `seconds` (it is then killed).
inline int Finish(pid_t pid, double seconds)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    for (;;) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (std::chrono::steady_clock::now() > until)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return HUNG;
}

inline int RunToEnd(const Launch &l, double seconds = 60) { return Finish(Start(l), seconds); }

inline void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Names in `where`, sorted.
inline std::vector<std::string> Names(const fs::path &where)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(where))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Names of the form the game gives its temporary files.
inline std::vector<std::string> Temporaries(const fs::path &where)
{
    std::vector<std::string> found;
    for (const std::string &name : Names(where))
        if (std::regex_match(name, std::regex(".+\\.[a-z0-9]{6}")))
            found.push_back(name);
    return found;
}

// A whole PNG as the game writes them: its picture readable and its end there.
inline bool WholeSnapshot(const fs::path &path)
{
    support::Snapshot snap;
    std::string bytes = ReadFile(path);
    static const std::string iend("IEND\xae\x42\x60\x82", 8);
    return bytes.size() > iend.size() && bytes.compare(bytes.size() - iend.size(), iend.size(), iend) == 0
           && support::ReadSnapshot(path, &snap);
}

// A small tmpfs at `where`, filled to its last byte (root only); unmounted
// when it goes.
struct FullDisk {
    fs::path where;
    bool mounted = false;
    std::string why;
    FullDisk(const fs::path &at, const std::vector<std::pair<std::string, std::string>> &files) : where(at)
    {
        if (!Root()) {
            why = "mounting a small tmpfs needs root";
            return;
        }
        fs::create_directories(where);
        if (mount("pimbly-test", where.c_str(), "tmpfs", 0, "size=256k,mode=0777") != 0) {
            why = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
            return;
        }
        mounted = true;
        for (const auto &[name, text] : files)
            WriteFile(where / name, text);
        int fd = open((where / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
        char block[4096] = {};
        while (write(fd, block, sizeof block) > 0) {
        }
        while (write(fd, block, 1) > 0) {
        }
        close(fd);
    }
    ~FullDisk()
    {
        if (mounted)
            umount2(where.c_str(), MNT_DETACH);
    }
};

// A scratch directory others may enter (the game may run as nobody in it).
struct OpenScratch : support::ScratchDir {
    OpenScratch() { fs::permissions(path, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write); }
    ~OpenScratch()
    {
        std::error_code ec;
        for (const auto &entry : fs::recursive_directory_iterator(path, ec))
            if (entry.is_directory(ec))
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
};

// A directory the player may not write in, holding files the player may write.
inline void MakeReadOnlyForThePlayer(const fs::path &dir)
{
    for (const std::string &name : Names(dir))
        if (Root() && chown((dir / name).c_str(), 65534, 65534) != 0)
            ADD_FAILURE() << "cannot give " << name << " to nobody";
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
}

}  // namespace hostile
