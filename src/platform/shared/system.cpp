// system.cpp — heap blocks, fatal errors, the quit request and the program's end.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/shared/system.h"
#include "platform/headless/record.h"
#include "platform/platform.h"

namespace {
void (*shutdownHandler)() = nullptr;
bool exiting = false;
int failureStatus = 0;  // set once a fatal error has begun

volatile std::sig_atomic_t quitRequested = 0;
void (*volatile quitWake)() = nullptr;

extern "C" void OnQuitSignal(int)
{
    quitRequested = 1;
    if (void (*wake)() = quitWake)
        wake();
}
}  // namespace

void Platform_SetQuitWake(void (*wake)()) { quitWake = wake; }

// No SA_RESTART: a quit must cut short any call the program is blocked in,
// so that the next pump can end it. A hang-up (the terminal closed) is a
// quit like the others. A file-size limit or a pipe closed under stderr or
// a recording makes a write fail (and the game say so) instead of killing it.
void Platform_InstallSignalHandlers()
{
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
}

void Platform_OpenStandardFiles()
{
    // In order: the open takes the lowest free number, the one missing.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        int null = open("/dev/null", O_RDWR | O_NOCTTY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

void Platform_RequestQuit() { quitRequested = 1; }

bool Platform_QuitRequested() { return quitRequested != 0; }

void Platform_CheckQuit()
{
    if (quitRequested && !Platform_Exiting())
        I_Exit(0);
}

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
    // The session played on, but its recording is not whole: a failure all the same.
    if (status == 0)
        status = Record_Status();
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
