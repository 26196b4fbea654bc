// pacer.h — the clock's ticks, the idle sleep of a real-time pump, pauses and the page's turn.
#pragma once

// Real milliseconds since the program started.
long Pacer_RealMs();
// Milliseconds rounded down to the last timer tick of 1000/18.2 ms.
long Pacer_TickTime(long ms);
// Milliseconds from `ms` to the next timer tick (at least 1).
long Pacer_UntilNextTick(long ms);
// The game's loop read the clock (I_Clock): it waits for time, not only
// for input.
void Pacer_ClockRead();
// Pacer_IdleSleep's answer for a loop that waits for input alone: no
// timeout (a held input change still bounds it).
constexpr long PACER_UNTIL_INPUT = 0x7FFFFFFF;
// The idle rule of a real-time pump, called once a pump: `happened` is
// whether anything came in or went out. Once the game's loop has had a
// whole pass of quiet pumps since the last tick or input, returns how long
// the pump may sleep: until input (PACER_UNTIL_INPUT) when the loop did not
// read the clock in that pass, else until the moment it said it waits for
// (I_IdleUntil) or the next tick, and never past a held input change;
// otherwise -1.
long Pacer_IdleSleep(bool happened, long now);
// The first program millisecond at which the clock (in ticks) reads `ms`
// or more.
long Pacer_ClockReaches(long ms);
// A pause on the real clock: `pumpOnce`, then `nap` for what is left,
// until `ms` have passed.
void Pacer_Pause(unsigned ms, void (*pumpOnce)(), void (*nap)(long ms));
// The page's turn, when the backend running has one to give (any backend
// in the browser build; nothing elsewhere).
void Pacer_Yield();
