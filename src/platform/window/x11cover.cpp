// x11cover.cpp — the window fully covered by others, as an X server tells it
// (VisibilityNotify), for the window backend: a covered window needs no
// presents. A compositing desktop keeps every window "unobscured", which
// is right: it may show them in its previews.
#ifndef __EMSCRIPTEN__

#include <SDL.h>
#include <SDL_syswm.h>
#include "platform/window/x11cover.h"
#include <dlfcn.h>

void X11_WatchCovering(SDL_Window *window)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    // Xlib comes with SDL's X11 driver; looked up rather than linked, so
    // the program needs nothing more than SDL.
    using GetAttributes = Status (*)(Display *, ::Window, XWindowAttributes *);
    using SelectInput = int (*)(Display *, ::Window, long);
    auto getAttributes = reinterpret_cast<GetAttributes>(dlsym(RTLD_DEFAULT, "XGetWindowAttributes"));
    auto selectInput = reinterpret_cast<SelectInput>(dlsym(RTLD_DEFAULT, "XSelectInput"));
    XWindowAttributes attributes;
    if (!getAttributes || !selectInput || !getAttributes(info.info.x11.display, info.info.x11.window, &attributes))
        return;
    selectInput(info.info.x11.display, info.info.x11.window, attributes.your_event_mask | VisibilityChangeMask);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
#else
    (void)window;
#endif
}

int X11_Covering(const SDL_Event &e)
{
#if defined(SDL_VIDEO_DRIVER_X11)
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return -1;
    const XEvent &x = e.syswm.msg->msg.x11.event;
    if (x.type != VisibilityNotify)
        return -1;
    return x.xvisibility.state == VisibilityFullyObscured ? 1 : 0;
#else
    (void)e;
    return -1;
#endif
}
#endif
