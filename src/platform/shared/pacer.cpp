// pacer.cpp — the clock's ticks, when a real-time pump may sleep, and pauses, for every backend.
#include <algorithm>
#include <chrono>

#include "platform/shared/pacer.h"
#include "platform/backend.h"
#include "platform/shared/input.h"
#include "platform/platform.h"

namespace {
const auto clockOrigin = std::chrono::steady_clock::now();

// Pumps a polling loop gets after a tick or an input before an idle pump
// sleeps: more than a whole pass of the busiest loop (the main menu's,
// about 20 pumps).
constexpr int QUIET_PUMPS = 32;
int quietPumps = 0;
long lastTick = -1;
long lastDelivered = 0;
// What the loop did in the quiet pumps counted so far: read the clock, and
// the earliest moment it said it waits for (-1: none said).
bool clockRead = false;
long idleUntil = -1;

void NewStretch()
{
    quietPumps = 0;
    clockRead = false;
    idleUntil = -1;
}
}  // namespace

void Pacer_ClockRead() { clockRead = true; }

void I_IdleUntil(long ms)
{
    if (idleUntil < 0 || ms < idleUntil)
        idleUntil = ms;
}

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

long Pacer_ClockReaches(long ms)
{
    long ticks = std::max(0L, ms * 182 / 10000);
    while (ticks * 10000 / 182 < ms)
        ++ticks;
    return (ticks * 10000 + 181) / 182;
}

// Between ticks and inputs nothing the game sees can change: once its loop
// has had QUIET_PUMPS pumps to act on the last one, an idle pump sleeps.
// A loop that read no clock in all that time waits for input alone; one
// that did waits for the moment it named, or else for the next tick.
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
        NewStretch();
        return -1;
    }
    if (++quietPumps < QUIET_PUMPS)
        return -1;
    long wake = PACER_UNTIL_INPUT;
    if (clockRead) {
        // A moment already past (the loop is about to act, or named the
        // wrong one) costs a tick's nap, as a loop that names none.
        wake = idleUntil >= 0 ? Pacer_ClockReaches(idleUntil) - now : 0;
        if (wake <= 0)
            wake = Pacer_UntilNextTick(now);
    }
    NewStretch();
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
