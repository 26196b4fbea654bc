// pacer.cpp — the clock's ticks, when a real-time pump may sleep, and pauses, for every backend.
#include <algorithm>
#include <chrono>

#include "platform/backend.h"

namespace {
const auto clockOrigin = std::chrono::steady_clock::now();

// Pumps a polling loop gets after a tick or an input before an idle pump
// sleeps: more than a whole pass of the busiest loop (the main menu's,
// about 20 pumps).
constexpr int QUIET_PUMPS = 32;
int quietPumps = 0;
long lastTick = -1;
long lastDelivered = 0;
}  // namespace

long Pacer_RealMs()
{
    return long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now()
                                                                      - clockOrigin)
                    .count());
}

long Pacer_TickTime(long ms)
{
    // Whole timer ticks of 1000/18.2 ms, read in milliseconds.
    long ticks = ms * 182 / 10000;
    return ticks * 10000 / 182;
}

long Pacer_UntilNextTick(long ms)
{
    long next = (ms * 182 / 10000 + 1) * 10000;
    next = (next + 181) / 182;
    return std::max(1L, next - ms);
}

// Between ticks and inputs nothing the game sees can change: once its loop
// has had QUIET_PUMPS pumps to act on the last one, an idle pump sleeps
// until the next.
long Pacer_IdleSleep(bool happened, long now)
{
    // A held key or button change that went on is news as much as an event.
    if (Input_Delivered() != lastDelivered) {
        lastDelivered = Input_Delivered();
        happened = true;
    }
    long tick = Pacer_TickTime(now);
    long inputDue = Input_DueIn();
    if (happened || inputDue == 0 || tick != lastTick) {
        lastTick = tick;
        quietPumps = 0;
        return -1;
    }
    if (++quietPumps < QUIET_PUMPS)
        return -1;
    quietPumps = 0;
    long wake = Pacer_UntilNextTick(now);
    return inputDue > 0 ? std::min(wake, inputDue) : wake;
}

void Pacer_Pause(unsigned ms, void (*pumpOnce)(), void (*nap)(long ms))
{
    long until = Pacer_RealMs() + long(ms);
    for (;;) {
        pumpOnce();
        long left = until - Pacer_RealMs();
        if (left <= 0)
            break;
        nap(left);
    }
}

void Pacer_Yield()
{
    if (void (*yield)() = Platform_DisplayBackend().yield)
        yield();
}
