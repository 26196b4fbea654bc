// window.h — the SDL window backend: what tests and benchmarks look at.
#pragma once

bool Sdl_IsOpen();
// Converts page 0 through the palette and shows it now (also counted).
void Sdl_PresentNow();
