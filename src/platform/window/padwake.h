// padwake.h — wakes the window's wait when a pad has news: SDL reads pads
// only when asked, and its wait for input watches the display server alone.
#pragma once

#include <linux/input.h>

// Starts the watcher (once a process): a thread blocked until a watched
// pad's device file has news or a new file appears in `dir` (hot-plug;
// "/dev/input"), which then calls `wake` (from that thread). A pad at rest
// wakes nothing.
void PadWake_Start(void (*wake)(), const char *dir);
// Stops the watcher and forgets every pad.
void PadWake_Stop();
// Watches pad `id`'s device file (SDL's path for it); nothing for a pad
// that has none (SDL's virtual ones).
void PadWake_Watch(int id, const char *path);
void PadWake_Forget(int id);

// One axis of a watched device: its range, and where it was at the last news.
struct PadAxis {
    int min = 0, max = 0;
    int last = 0;
};
// Whether `e` is worth waking for: a button, or an axis that moved an
// eighth of its range since its last news (less is a resting stick's
// tremble, or a slow tilt still in the dead zone). `axes` has ABS_CNT entries.
bool PadWake_IsNews(const input_event &e, PadAxis *axes);
