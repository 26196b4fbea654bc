// x11pointer.h — while the game holds the mouse, the X pointer's moves that
// no relative motion made: a warp (xdotool mousemove), a remote desktop's
// or a tablet's absolute position, a touch screen's pointer. SDL's
// relative mode passes none of them on. Nothing on other display servers.
#pragma once

struct SDL_Window;
union SDL_Event;

// Starts watching the devices beside SDL (nullptr: stops).
void X11_WatchPointer(SDL_Window *window);

// When `e` is the X pointer put at a place over `window` by a device that
// has one (or by a warp): true and that place in window coordinates. A
// move a relative device (a mouse, a touchpad) made is not one: SDL has
// passed it on as relative motion. Every event of SDL's own goes through
// here, held or not, so that the order of things is known.
bool X11_PlacedPointer(const SDL_Event &e, SDL_Window *window, int *x, int *y);
