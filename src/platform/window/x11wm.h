// x11wm.h — what the X server does with the window: whether a window
// manager is there to grant full screen, and the size the window really
// has, which SDL's own idea of it can miss. Other display servers: SDL's
// word stands.
#pragma once

struct SDL_Window;
union SDL_Event;

// True unless the window is on an X server with no window manager that
// says it does full screen (EWMH's _NET_WM_STATE_FULLSCREEN): then nobody
// answers SDL's request, and the game must cover the screen itself.
bool X11_GrantsFullScreen(SDL_Window *window);

// The window's size as the X server has it; false when not on X11.
bool X11_WindowSize(SDL_Window *window, int *w, int *h);

// When `e` says the window took a new size (its ConfigureNotify): true and
// that size.
bool X11_Resized(const SDL_Event &e, SDL_Window *window, int *w, int *h);

// When `e` says the window manager's frame around the window changed
// (_NET_FRAME_EXTENTS, which comes after the window is first shown): SDL's
// border sizes are the new ones.
bool X11_FrameChanged(const SDL_Event &e, SDL_Window *window);
