// headless.h — the backend with no display and a virtual clock: its pump and pauses, for the others to reuse.
#pragma once

long Headless_Now();
void Headless_Pump();
void Headless_Delay(unsigned ms);
// Headless with pacing: program time may not run ahead of real time.
void Headless_SetPaced(bool paced);
