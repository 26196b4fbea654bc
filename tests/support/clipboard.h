// clipboard.h — the X clipboard as another program on the test's display
// sees it: one that reads it, or one that owns it with a text.
#pragma once

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/xvfb.h"

// Another program on the display: an SDL client of its own, forked, so that
// the X libraries' allocations die with it.
struct ClipboardClient {
    pid_t pid = -1;
    int out = -1;
    // Owns the clipboard with `text` until destroyed.
    void Offer(const Xvfb &x, const std::string &text) { Start(x, text); }
    // The clipboard's text as this other program reads it.
    std::string Read(const Xvfb &x)
    {
        Start(x, "");
        std::string text;
        char buf[256];
        for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;)
            text.append(buf, size_t(n));
        waitpid(pid, nullptr, 0);
        pid = -1;
        return text;
    }
    void Start(const Xvfb &x, const std::string &offer)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            ChildDeadline(60);  // a server that stops answering ends the read
            setenv("DISPLAY", x.display.c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            if (SDL_Init(SDL_INIT_VIDEO) != 0)
                _exit(1);
            if (offer.empty()) {
                char *text = SDL_GetClipboardText();
                if (write(fds[1], text, std::strlen(text)) < 0)
                    _exit(1);
                _exit(0);
            }
            SDL_SetClipboardText(offer.c_str());
            for (int i = 0; i < 3000; ++i) {  // answers the game's asks, up to 30 s
                SDL_PumpEvents();
                SDL_Delay(10);
            }
            _exit(0);
        }
        close(fds[1]);
        out = fds[0];
    }
    ~ClipboardClient()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
    }
};
