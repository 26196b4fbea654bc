// system.cpp — heap blocks, fatal errors and the program's end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/platform.h"
#include "platform/backend.h"

namespace {
void (*shutdownHandler)() = nullptr;
bool exiting = false;
}  // namespace

void I_SetShutdownHandler(void (*handler)()) { shutdownHandler = handler; }

void I_Exit(int status)
{
    if (!exiting) {
        exiting = true;
        if (shutdownHandler)
            shutdownHandler();
        Backend_Shutdown();
    }
    std::fflush(stdout);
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
