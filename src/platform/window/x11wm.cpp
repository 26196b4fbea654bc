// x11wm.cpp — the X server's window manager and the window's real size,
// for the window backend. With no window manager (a kiosk, a bare X
// server) a request for full screen goes unanswered while SDL goes on as
// if the window covered the screen.
#ifndef __EMSCRIPTEN__
#include "platform/window/x11wm.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>

#include <vector>

namespace {
// Xlib comes with SDL's X11 driver; looked up rather than linked, so the
// program needs nothing more than SDL.
template <typename F>
F Xlib(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

bool X11Of(SDL_Window *window, Display **display, ::Window *xwindow)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}

int IgnoreError(Display *, XErrorEvent *) { return 0; }

// The window property `name` of `w`: up to `most` 32-bit items of `type`.
// A window that is gone has none (the error is caught, not fatal).
int Items(Display *d, ::Window w, const char *name, Atom type, unsigned long *items, int most)
{
    using InternAtom = Atom (*)(Display *, const char *, Bool);
    using GetProperty = int (*)(Display *, ::Window, Atom, long, long, Bool, Atom, Atom *, int *, unsigned long *,
                                unsigned long *, unsigned char **);
    using Free = int (*)(void *);
    using Sync = int (*)(Display *, Bool);
    using SetHandler = XErrorHandler (*)(XErrorHandler);
    auto intern = Xlib<InternAtom>("XInternAtom");
    auto get = Xlib<GetProperty>("XGetWindowProperty");
    auto release = Xlib<Free>("XFree");
    auto sync = Xlib<Sync>("XSync");
    auto setHandler = Xlib<SetHandler>("XSetErrorHandler");
    if (!intern || !get || !release || !sync || !setHandler)
        return 0;
    sync(d, False);
    XErrorHandler before = setHandler(IgnoreError);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char *data = nullptr;
    int status = get(d, w, intern(d, name, False), 0, most, False, type, &actualType, &format, &count, &left, &data);
    sync(d, False);
    setHandler(before);
    int n = 0;
    if (status == Success && data && actualType == type && format == 32) {
        const long *values = reinterpret_cast<const long *>(data);  // Xlib hands 32-bit items as longs
        for (unsigned long i = 0; i < count && n < most; ++i)
            items[n++] = static_cast<unsigned long>(values[i]);
    }
    if (data)
        release(data);
    return n;
}
}  // namespace

bool X11_GrantsFullScreen(SDL_Window *window)
{
    Display *d;
    ::Window xw;
    if (!X11Of(window, &d, &xw))
        return true;
    // A window manager names a window of its own on the root, and that
    // window names itself: a name left behind by one that has gone does not.
    constexpr int MOST_NAMED = 1024;  // far more than any window manager lists
    ::Window root = DefaultRootWindow(d);
    unsigned long check = 0, self = 0;
    if (Items(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check, 1) != 1
        || Items(d, check, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &self, 1) != 1 || self != check)
        return false;
    std::vector<unsigned long> supported(MOST_NAMED);
    int n = Items(d, root, "_NET_SUPPORTED", XA_ATOM, supported.data(), MOST_NAMED);
    using InternAtom = Atom (*)(Display *, const char *, Bool);
    auto intern = Xlib<InternAtom>("XInternAtom");
    Atom full = intern(d, "_NET_WM_STATE_FULLSCREEN", False);
    for (int i = 0; i < n; ++i)
        if (supported[i] == full)
            return true;
    return false;
}

bool X11_WindowSize(SDL_Window *window, int *w, int *h)
{
    Display *d;
    ::Window xw;
    using GetAttributes = Status (*)(Display *, ::Window, XWindowAttributes *);
    auto getAttributes = Xlib<GetAttributes>("XGetWindowAttributes");
    XWindowAttributes a;
    if (!X11Of(window, &d, &xw) || !getAttributes || !getAttributes(d, xw, &a))
        return false;
    *w = a.width;
    *h = a.height;
    return true;
}

bool X11_Resized(const SDL_Event &e, SDL_Window *window, int *w, int *h)
{
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent &x = e.syswm.msg->msg.x11.event;
    Display *d;
    ::Window xw;
    if (x.type != ConfigureNotify || !X11Of(window, &d, &xw) || x.xconfigure.window != xw)
        return false;
    *w = x.xconfigure.width;
    *h = x.xconfigure.height;
    return true;
}

bool X11_FrameChanged(const SDL_Event &e, SDL_Window *window)
{
    if (e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent &x = e.syswm.msg->msg.x11.event;
    Display *d;
    ::Window xw;
    if (x.type != PropertyNotify || !X11Of(window, &d, &xw) || x.xproperty.window != xw)
        return false;
    using InternAtom = Atom (*)(Display *, const char *, Bool);
    auto intern = Xlib<InternAtom>("XInternAtom");
    return intern && x.xproperty.atom == intern(d, "_NET_FRAME_EXTENTS", True);
}
#else
bool X11_GrantsFullScreen(SDL_Window *) { return true; }
bool X11_WindowSize(SDL_Window *, int *, int *) { return false; }
bool X11_Resized(const SDL_Event &, SDL_Window *, int *, int *) { return false; }
bool X11_FrameChanged(const SDL_Event &, SDL_Window *) { return false; }
#endif
#endif
