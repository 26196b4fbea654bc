// headless.cpp — the backend with no window: a virtual millisecond clock
// that the script runner drives.
//
// Program time is virtual and deterministic: each pump is 1 ms, a pause is
// exactly its length and costs no real time. Script commands that fall due
// inside a pause are carried out at their own time, in order. When paced
// (headless without a script: nothing will ever happen) program time is
// kept from running ahead of real time, so an idle game sleeps instead of
// spinning a core.
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/backend.h"
#include "platform/platform.h"

namespace {
long virtualMs = 0;  // program time in milliseconds
bool paced = false;
long pacedFrom = 0;  // program time when pacing began
std::chrono::steady_clock::time_point realFrom;

// In short naps, so that a quit signal ends even a long pause promptly.
void KeepToRealTime()
{
    if (!paced)
        return;
    for (;;) {
        auto ahead = std::chrono::milliseconds(virtualMs - pacedFrom)
                     - (std::chrono::steady_clock::now() - realFrom);
        if (ahead <= std::chrono::milliseconds(0))
            return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(ahead, std::chrono::milliseconds(10)));
        Platform_CheckQuit();
    }
}

void AdvanceTo(long target)
{
    for (long due = Script_NextDue(); due >= 0 && due <= target; due = Script_NextDue()) {
        if (due > virtualMs)
            virtualMs = due;
        Script_RunDue(virtualMs);
        if (Platform_Exiting())
            break;  // the script ended inside the shutdown handler's pause
    }
    if (target > virtualMs)
        virtualMs = target;
}
}  // namespace

long Headless_Now() { return virtualMs; }

void Headless_Pump()
{
    AdvanceTo(virtualMs + 1);
    Platform_CheckQuit();
    KeepToRealTime();
}

void Headless_Delay(unsigned ms)
{
    AdvanceTo(virtualMs + long(ms));
    Platform_CheckQuit();
    KeepToRealTime();
}

void Headless_SetPaced(bool on)
{
    paced = on;
    pacedFrom = virtualMs;
    realFrom = std::chrono::steady_clock::now();
}

void Headless_ResetClock()
{
    virtualMs = 0;
    Headless_SetPaced(paced);
}
