// xvfb.h — a private X server for the tests and benchmarks that open the
// real window; its display number comes back on a pipe.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline bool HaveTool(const char *tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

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
        // pipe and it dies.
        std::string number;
        char c;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return false;
        display = ":" + number;
        return true;
    }

    // A command against this server; its output.
    std::string Run(const std::string &command) const
    {
        std::string out;
        if (std::FILE *p = popen(("DISPLAY=" + display + " " + command + " 2>/dev/null").c_str(), "r")) {
            char buf[512];
            while (std::fgets(buf, sizeof buf, p))
                out += buf;
            pclose(p);
        }
        return out;
    }

    ~Xvfb()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};
