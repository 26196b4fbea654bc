// headless.cpp — the backend with no window: a virtual millisecond clock
// that the script runner drives.
//
// Program time is virtual and deterministic: each pump is 1 ms, a pause is
// exactly its length and costs no real time. Script commands that fall due
// inside a pause are carried out at their own time, in order. When paced
// (headless without a script: nothing will ever happen) program time is
// kept from running ahead of real time, so an idle game sleeps instead of
// spinning a core. In the browser the page still gets its turn (Pacer_Yield).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/headless/headless.h"
#include "platform/backend.h"
#include "platform/shared/system.h"
#include "platform/shared/pacer.h"
#include "platform/headless/script.h"
#include "platform/testhooks.h"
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
    Pacer_Yield();
}

void Headless_Delay(unsigned ms)
{
    AdvanceTo(virtualMs + long(ms));
    Platform_CheckQuit();
    KeepToRealTime();
    Pacer_Yield();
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

namespace {
void Start(const PlatformOptions &opts)
{
    Headless_ResetClock();
    Headless_SetPaced(opts.headless && opts.paced && opts.script.empty());
}

// Page 0 lives in memory only: "mode 3" just clears it.
int SetVideoMode(int mode)
{
    if (mode != 0x13)
        std::memset(I_Screen, 0, sizeof I_Screen);
    return mode;
}

void Nothing() {}
bool Saved() { return true; }
void NoIcon(const uint8_t *, int, int) {}
}  // namespace

const Backend HeadlessBackend = {
    Start, SetVideoMode, Nothing, Headless_Now, Headless_Pump, Headless_Delay, Nothing, Saved, NoIcon,
    nullptr, nullptr, false,
};
