// x11cover.h — the window fully covered by others, as an X server tells it:
// SDL has no window event for that. Nothing on other display servers.
#pragma once

struct SDL_Window;
union SDL_Event;

// Asks the X server to say when `window` is fully covered or uncovered.
void X11_WatchCovering(SDL_Window *window);
// What event `e` says of that: 1 fully covered, 0 not (any longer), -1
// nothing.
int X11_Covering(const SDL_Event &e);
