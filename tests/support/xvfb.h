// xvfb.h — a private X server for the tests and benchmarks that open the
// real window (its display number comes back on a pipe), a window manager
// for it, and the waits and windows they share on it.
#pragma once

#include <execinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "support/game.h"

inline bool HaveTool(const char *tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Ends a child that is still running `seconds` from now, saying so and
// where it was, with status 124: a window that never maps or a server that
// stops answering fails the test where it hung instead of at CTest's timeout.
inline void ChildDeadline(unsigned seconds)
{
    constexpr int MOST_FRAMES = 48;
    static void *frames[MOST_FRAMES];
    backtrace(frames, 1);  // loads what backtrace needs now, not in the handler
    struct sigaction sa {};
    sa.sa_handler = [](int) {
        static const char said[] = "the session ran out of time: it hung in\n";
        ssize_t ignored = write(2, said, sizeof said - 1);
        (void)ignored;
        backtrace_symbols_fd(frames, backtrace(frames, MOST_FRAMES), 2);
        _exit(124);
    };
    sigaction(SIGALRM, &sa, nullptr);
    alarm(seconds);
}

// Stops a helper process: asked first, killed if it has not gone in 5 s.
inline void StopChild(pid_t pid)
{
    kill(pid, SIGTERM);
    support::Finish(pid, 5.0);
}

// In a test that drives a window by real X input.
#define NEED_X_TOOLS()                                                                                 \
    do {                                                                                               \
        if (!HaveTool("Xvfb") || !HaveTool("xdotool"))                                                 \
            GTEST_SKIP() << "needs Xvfb and xdotool (Debian packages xvfb, xdotool) for real X input"; \
    } while (0)

struct Xvfb {
    pid_t pid = -1;
    std::string display;
    // Set before Start: the server also keeps its screen in the file
    // DIR/Xvfb_screen0 (XWD format), for reading what a window shows.
    std::string fbdir;

    // `screen`: width x height x depth of its one screen.
    bool Start(const char *screen = "1280x1024x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            // -noreset: a keymap set by a client that has gone must stay.
            if (!fbdir.empty())
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-fbdir", fbdir.c_str(), "-screen", "0",
                       screen, "-nolisten", "tcp", static_cast<char *>(nullptr));
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-screen", "0", screen, "-nolisten",
                   "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The number comes in one write and its line end in another: read
        // through the line end, or the server's second write meets a closed
        // pipe and it dies. A server that says nothing in 30 s is given up.
        std::string number;
        char c;
        pollfd in{fds[0], POLLIN, 0};
        while (pid > 0 && poll(&in, 1, 30000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        display = ":" + number;
        return true;
    }

    // A command against this server; its output (none if it took 20 s).
    std::string Run(const std::string &command) const
    {
        std::string out;
        std::string line = "DISPLAY=" + display + " timeout 20 " + command + " 2>/dev/null";
        if (std::FILE *p = popen(line.c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            pclose(p);
        }
        return out;
    }

    ~Xvfb()
    {
        if (pid > 0)
            StopChild(pid);
    }
};

// A window manager (Debian's openbox) on a private server, up once it has
// said so on the root window and finished starting: it names the work
// area last. A window mapped before then may never be mapped, and SDL
// waits for that without end.
struct Openbox {
    pid_t pid = -1;

    bool Start(const Xvfb &x)
    {
        // Its log goes to the test's scratch, not into the home of whoever
        // runs the test.
        const char *tmp = std::getenv("TMPDIR");
        std::string cache = std::string(tmp && *tmp ? tmp : "/tmp") + "/openbox-cache";
        pid = fork();
        if (pid == 0) {
            setenv("DISPLAY", x.display.c_str(), 1);
            setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            execlp("openbox", "openbox", "--sm-disable", static_cast<char *>(nullptr));
            _exit(127);
        }
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (pid > 0 && std::chrono::steady_clock::now() < until) {
            std::string root = x.Run("xprop -root _NET_SUPPORTED _NET_SUPPORTING_WM_CHECK _NET_WORKAREA");
            if (root.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos
                && root.find("window id") != std::string::npos
                && root.find("_NET_WORKAREA(CARDINAL) = ") != std::string::npos)
                return true;
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    ~Openbox()
    {
        if (pid > 0)
            StopChild(pid);
    }
};

// Waits (up to 30 s) for a window of process `pid` (or of the one child it
// runs, as strace runs the game) on the screen, then puts the pointer in it
// and waits until the server has it there: with no window manager the
// keyboard follows the pointer, so a key pressed from then on is that
// game's. Never a window an earlier game left behind.
inline bool WindowTakesKeys(const Xvfb &x, pid_t pid)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto waitFor = [&](auto happened) {
        while (!happened()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    };
    std::string id;
    if (!waitFor([&] {
            std::string self = std::to_string(pid);
            std::string child;
            std::ifstream("/proc/" + self + "/task/" + self + "/children") >> child;
            std::string owner = child.empty() ? self : child;
            id = x.Run("xdotool search --all --onlyvisible --pid " + owner + " --name '^Pimbly'");
            id = id.substr(0, id.find('\n'));
            return !id.empty();
        }))
        return false;
    x.Run("xdotool mousemove 640 500");
    return waitFor([&] {
        return x.Run("xdotool getmouselocation --shell").find("WINDOW=" + id + "\n") != std::string::npos;
    });
}

// In a child process that ends with _exit: this process's own window on
// `display`, SDL left to find X11 there; the child ends with status 1,
// saying so, when no window opens, and with 124 when it runs 5 minutes.
inline void OpenXvfbWindow(const std::string &display)
{
    ChildDeadline(300);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("SDL_RENDER_DRIVER");
    unsetenv("WAYLAND_DISPLAY");
    I_Init(PlatformOptions{});
    if (!I_SetVideoMode(0x13)) {
        std::fputs("no window on Xvfb\n", stderr);
        _exit(1);
    }
}
