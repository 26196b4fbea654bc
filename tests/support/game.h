// game.h — the one way to start the game binary (tests, soak, benchmarks): where, with what, under which limits.
//
//   pid_t pid = Start({.dir = run, .args = {"--record", "rec.txt"}, .display = x.display});
//   int status = Finish(pid, 20);
//
// (support.h's RunGame and RunScript wait for the end and read what it said.)
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace support {

namespace fs = std::filesystem;

// The unprivileged player a test running as root becomes (nobody, nogroup).
constexpr uid_t NOBODY = 65534;

// This build's game, or the one PIMBLY_TEST_BINARY names (the build before
// a change, to see a test fail there).
inline std::string GameBinary()
{
    const char *other = std::getenv("PIMBLY_TEST_BINARY");
    return other && *other ? other : PIMBLY_BINARY;
}

// Whether the player (NOBODY) may start `path`: not where a directory
// above it is closed to others (a checkout in a private directory).
inline bool PlayerMayRun(const std::string &path)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (setgid(NOBODY) != 0 || setuid(NOBODY) != 0)
            _exit(2);
        _exit(access(path.c_str(), X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The game the player starts, for a test running as root: `binary` itself
// where the player may reach it, else a copy with its data beside it, made
// once in this test's scratch (TMPDIR, which scratch.sh opens to others).
inline std::string PlayerBinary(const std::string &binary)
{
    if (geteuid() != 0)
        return binary;
    static std::map<std::string, std::string> copies;
    auto known = copies.find(binary);
    if (known != copies.end())
        return known->second;
    std::string chosen = binary;
    if (!PlayerMayRun(binary)) {
        const char *tmp = std::getenv("TMPDIR");
        fs::path dir = fs::path(tmp && *tmp ? tmp : "/tmp") / ("player-game." + std::to_string(getpid()));
        fs::path from = fs::path(binary).parent_path();
        std::error_code ec;
        fs::create_directories(dir, ec);
        fs::copy_file(binary, dir / fs::path(binary).filename(), fs::copy_options::overwrite_existing, ec);
        if (!ec && fs::exists(from / "data"))
            fs::copy(from / "data", dir / "data", fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        // Readable by all, its directories open: as a build's own would be.
        const fs::perms read = fs::perms::group_read | fs::perms::others_read;
        const fs::perms enter = fs::perms::group_exec | fs::perms::others_exec;
        fs::permissions(dir, read | enter, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
            fs::permissions(it->path(), it->is_directory() ? read | enter : read, fs::perm_options::add, ec);
        if (!ec)
            chosen = (dir / fs::path(binary).filename()).string();
    }
    copies[binary] = chosen;
    return chosen;
}

// How the game is started. Only what a call needs is named, in this order
// (every field has a default, so that naming a few is no warning).
struct Launch {
    fs::path dir{};                     // its current directory
    std::vector<std::string> args{};    // after the program's name
    std::string binary = GameBinary();
    std::string display{};              // "": every way to a window removed; else its DISPLAY
    std::vector<std::string> env{};     // then: "NAME=value" sets, "NAME" removes
    fs::path log{};                     // where stdout.txt, stderr.txt and the settings (.config) go; "": dir
    int outFd = -1;                     // stdout instead of log/stdout.txt
    int errFd = -1;                     // stderr instead of log/stderr.txt
    long fileLimit = -1;                // RLIMIT_FSIZE in bytes; -1: none
    bool asPlayer = false;              // as NOBODY when the test runs as root (whom no mode stops)
    double seconds = 120;               // Run's wait for the end; then it is killed as hung
    std::vector<int> closed{};          // standard descriptors the game starts without (0<&-)
};

// `vars` with NAME set to `value` (removed when `value` is null).
inline void SetVar(std::vector<std::string> &vars, const std::string &name, const char *value)
{
    std::erase_if(vars, [&](const std::string &v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
    if (value)
        vars.push_back(name + "=" + value);
}

// Started, not waited for; in a process group of its own, so that a signal
// meant for the test run reaches the game only through the test. The user's
// settings directory is log/.config/pimbly, never the real one.
inline pid_t Start(const Launch &l)
{
    fs::path log = l.log.empty() ? l.dir : l.log;
    std::string out = (log / "stdout.txt").string(), err = (log / "stderr.txt").string();

    // Everything the child needs is made before the fork: it only execs.
    std::vector<std::string> vars;
    for (char **e = environ; *e; ++e)
        vars.push_back(*e);
    SetVar(vars, "DISPLAY", l.display.empty() ? nullptr : l.display.c_str());
    SetVar(vars, "WAYLAND_DISPLAY", nullptr);
    SetVar(vars, "SDL_VIDEODRIVER", nullptr);
    if (!l.display.empty())
        SetVar(vars, "ASAN_OPTIONS", "detect_leaks=0");  // the X client libraries keep what they allocate
    SetVar(vars, "XDG_CONFIG_HOME", (fs::absolute(log) / ".config").c_str());
    for (const std::string &v : l.env) {
        size_t eq = v.find('=');
        SetVar(vars, v.substr(0, eq), eq == std::string::npos ? nullptr : v.c_str() + eq + 1);
    }
    std::string binary = l.asPlayer ? PlayerBinary(l.binary) : l.binary;
    std::vector<char *> envp, argv{const_cast<char *>(binary.c_str())};
    for (std::string &v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    for (const std::string &a : l.args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        int o = l.outFd >= 0 ? l.outFd : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = l.errFd >= 0 ? l.errFd : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
            _exit(126);
        if (chdir(l.dir.c_str()) != 0)
            _exit(126);
        // What the game is started with, not what it inherits from the test.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGHUP, SIG_DFL);
        if (l.asPlayer && geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
            _exit(125);
        if (l.fileLimit >= 0) {
            rlimit limit{rlim_t(l.fileLimit), rlim_t(l.fileLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (int fd : l.closed)
            close(fd);
        execve(argv[0], argv.data(), envp.data());
        if (l.asPlayer && errno == EACCES)
            std::fprintf(stderr, "the player (nobody) may not start %s: a directory above it is closed to others\n", argv[0]);
        _exit(127);
    }
    return pid;
}

// A process's state as /proc shows it: 'S' asleep in a wait, 'R' running,
// 'Z' ended and not yet waited for; 0 when there is none.
inline char ProcessState(pid_t pid)
{
    std::FILE *f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return 0;
    char line[512];
    size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = 0;
    const char *paren = std::strrchr(line, ')');  // the name before it may hold anything
    return paren && paren[1] == ' ' && paren[2] ? paren[2] : 0;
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

// A game started for as long as this lives: killed when it goes, unless
// Finish took it first.
struct Running {
    pid_t pid = -1;
    explicit Running(const Launch &l) : pid(Start(l)) {}
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;
    int Finish(double seconds)
    {
        int status = support::Finish(pid, seconds);
        pid = -1;
        return status;
    }
    ~Running()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

}  // namespace support
