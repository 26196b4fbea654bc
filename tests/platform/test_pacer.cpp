// test_pacer.cpp — when an idle real-time pump may sleep, and for how long:
// until input for a loop that reads no clock, until the moment a timed loop
// names, or to the next tick.
#include <gtest/gtest.h>

#include "platform/shared/pacer.h"
#include "platform/shared/input.h"
#include "platform/headless/headless.h"
#include "platform/testhooks.h"
#include "platform/platform.h"

namespace {

constexpr int QUIET = 32;  // quiet pumps before an idle pump sleeps

// A stretch of quiet pumps at program time `now`, after some activity; the
// answer of the last. `pass` runs before each pump, as the loop's own work.
template <typename Pass>
long QuietStretch(long now, Pass pass)
{
    Pacer_IdleSleep(true, now);  // something happened: a new stretch
    long answer = -1;
    for (int i = 0; i < QUIET; ++i) {
        pass();
        answer = Pacer_IdleSleep(false, now);
        if (i < QUIET - 1) {
            EXPECT_EQ(answer, -1) << "slept after " << i + 1 << " quiet pumps";
        }
    }
    return answer;
}

TEST(Pacer, ClockReachesIsTheFirstMillisecondOfTheTickThatReadsAsMuch)
{
    for (long ms = 0; ms < 5000; ++ms) {
        long at = Pacer_ClockReaches(ms);
        ASSERT_GE(Pacer_TickTime(at), ms) << ms;
        ASSERT_LT(Pacer_TickTime(at - 1), ms == 0 ? 1 : ms) << ms;
    }
    EXPECT_EQ(Pacer_ClockReaches(-40), 0);
}

// The main menu waits for its clock to exceed the last change by 300 ms:
// six ticks, about 330 ms, whatever tick the last change fell on.
TEST(Pacer, TheMenusNextChangeIsSixTicksOn)
{
    for (long ticks = 0; ticks < 400; ++ticks) {
        long last = Pacer_TickTime((ticks * 10000 + 181) / 182);
        long next = Pacer_TickTime(Pacer_ClockReaches(last + 301));
        EXPECT_EQ(next, Pacer_TickTime(((ticks + 6) * 10000 + 181) / 182)) << ticks;
    }
}

TEST(Pacer, HowLongAnIdlePumpSleeps)
{
    const long now = 1000;  // inside the tick that began at 989
    long toTick = Pacer_UntilNextTick(now);
    struct Case {
        const char *loop;
        bool readsClock;
        long hint;  // -1: none
        long sleep;
    } cases[] = {
        {"reads no clock (a still screen)", false, -1, PACER_UNTIL_INPUT},
        {"names a moment but reads no clock", false, now + 300, PACER_UNTIL_INPUT},
        {"reads the clock, names nothing", true, -1, toTick},
        {"waits for 300 ms on", true, now + 300, Pacer_ClockReaches(now + 300) - now},
        {"waits for a moment past", true, now - 5, toTick},
        {"waits for this very tick", true, Pacer_TickTime(now), toTick},
    };
    for (const Case &c : cases) {
        long sleep = QuietStretch(now, [&] {
            if (c.readsClock)
                Pacer_ClockRead();
            if (c.hint >= 0)
                I_IdleUntil(c.hint);
        });
        EXPECT_EQ(sleep, c.sleep) << "a loop that " << c.loop;
    }
}

TEST(Pacer, TheEarliestMomentNamedCounts)
{
    const long now = 2000;
    long sleep = QuietStretch(now, [&] {
        Pacer_ClockRead();
        I_IdleUntil(now + 900);  // the main menu's board
        I_IdleUntil(now + 150);  // the editor's cursor
    });
    EXPECT_EQ(sleep, Pacer_ClockReaches(now + 150) - now);
}

// What a loop did before news came in is forgotten: the stretch after it
// must show its own clock reading and moment.
TEST(Pacer, ActivityOrANewTickStartsTheStretchAfresh)
{
    const long now = 3000;
    Pacer_IdleSleep(true, now);
    Pacer_ClockRead();
    I_IdleUntil(now + 100);
    for (int i = 0; i < QUIET / 2; ++i)
        EXPECT_EQ(Pacer_IdleSleep(false, now), -1);
    EXPECT_EQ(Pacer_IdleSleep(true, now), -1);  // input came in
    long sleep = -1;
    for (int i = 0; i < QUIET && sleep < 0; ++i)
        sleep = Pacer_IdleSleep(false, now);
    EXPECT_EQ(sleep, PACER_UNTIL_INPUT) << "the reading before the input still counted";

    long later = now + Pacer_UntilNextTick(now);
    Pacer_ClockRead();
    EXPECT_EQ(Pacer_IdleSleep(false, later), -1);  // a new tick
    sleep = -1;
    for (int i = 0; i < QUIET && sleep < 0; ++i)
        sleep = Pacer_IdleSleep(false, later);
    EXPECT_EQ(sleep, PACER_UNTIL_INPUT) << "the reading of the last tick still counted";
}

// A tap too quick for the game is held in the input queue: a wait for
// input must end when its release may go on.
TEST(Pacer, AHeldInputChangeEndsAWaitForInput)
{
    Input_Reset();
    Headless_ResetClock();
    I_InjectKey(0x1E, false, true);
    I_InjectKey(0x1E, false, false);  // held 32 ms behind its press
    long due = Input_DueIn();
    ASSERT_GT(due, 0);
    long sleep = QuietStretch(Headless_Now(), [] {});
    EXPECT_EQ(sleep, due);
    Input_Reset();
}

}  // namespace
