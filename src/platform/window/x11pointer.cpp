// x11pointer.cpp — the X pointer's absolute moves while the mouse is held.
// Every move of a device reaches SDL twice, in this order: as the device's
// raw motion, then as the pointer's motion over the window (both XInput2).
// A warp of the pointer, or an absolute move faked through XTEST (as
// remote desktops send them), comes as the pointer's motion alone. SDL's
// relative mode passes the raw motion on as relative motion and drops the
// pointer's; each reaches us as an event of SDL's own (SYSWMEVENT) with
// its kind but not its contents, which SDL has already let go of.
//
// So: a pointer motion with no raw motion since the one before is a place;
// one after the raw motion of a device whose axes are absolute (a tablet, a
// touch screen) is a place too; any other is a relative device's (a
// mouse, a touchpad) and is SDL's. The place is where the X pointer is
// now. Which device a raw motion came from is only in its contents: a
// second connection, opened here, receives the raw motion too (raw events
// go to every client that asks, whatever grabs the pointer) and says.
#ifndef __EMSCRIPTEN__
#include "platform/window/x11pointer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/extensions/XInput2.h>)
#include <X11/extensions/XInput2.h>

#include <map>

namespace {
// Xlib and libXi come with SDL's X11 driver; looked up rather than linked,
// so the program needs nothing more than SDL.
template <typename F>
F Xlib(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

struct Calls {
    Display *(*open)(const char *);
    int (*close)(Display *);
    Bool (*queryExtension)(Display *, const char *, int *, int *, int *);
    Status (*queryVersion)(Display *, int *, int *);
    int (*selectEvents)(Display *, ::Window, XIEventMask *, int);
    XIDeviceInfo *(*queryDevice)(Display *, int, int *);
    void (*freeDeviceInfo)(XIDeviceInfo *);
    Bool (*queryPointer)(Display *, ::Window, ::Window *, ::Window *, int *, int *, int *, int *, unsigned *);
    int (*pending)(Display *);
    int (*nextEvent)(Display *, XEvent *);
    Bool (*getEventData)(Display *, XGenericEventCookie *);
    void (*freeEventData)(Display *, XGenericEventCookie *);
    int (*sync)(Display *, Bool);
    int (*flush)(Display *);
    XErrorHandler (*setErrorHandler)(XErrorHandler);
};

bool Find(Calls *c)
{
    c->open = Xlib<decltype(c->open)>("XOpenDisplay");
    c->close = Xlib<decltype(c->close)>("XCloseDisplay");
    c->queryExtension = Xlib<decltype(c->queryExtension)>("XQueryExtension");
    c->queryVersion = Xlib<decltype(c->queryVersion)>("XIQueryVersion");
    c->selectEvents = Xlib<decltype(c->selectEvents)>("XISelectEvents");
    c->queryDevice = Xlib<decltype(c->queryDevice)>("XIQueryDevice");
    c->freeDeviceInfo = Xlib<decltype(c->freeDeviceInfo)>("XIFreeDeviceInfo");
    c->queryPointer = Xlib<decltype(c->queryPointer)>("XQueryPointer");
    c->pending = Xlib<decltype(c->pending)>("XPending");
    c->nextEvent = Xlib<decltype(c->nextEvent)>("XNextEvent");
    c->getEventData = Xlib<decltype(c->getEventData)>("XGetEventData");
    c->freeEventData = Xlib<decltype(c->freeEventData)>("XFreeEventData");
    c->sync = Xlib<decltype(c->sync)>("XSync");
    c->flush = Xlib<decltype(c->flush)>("XFlush");
    c->setErrorHandler = Xlib<decltype(c->setErrorHandler)>("XSetErrorHandler");
    return c->open && c->close && c->queryExtension && c->queryVersion && c->selectEvents && c->queryDevice
           && c->freeDeviceInfo && c->queryPointer && c->pending && c->nextEvent && c->getEventData
           && c->freeEventData && c->sync && c->flush && c->setErrorHandler;
}

constexpr int NO_DEVICE = -1;

Calls xlib;
bool found = false;
int inputOpcode = -1;        // XInput's events on this server
Display *own = nullptr;      // our connection, for whose raw motion it was
bool rawSince = false;       // a raw motion since the last pointer motion
int lastMoved = NO_DEVICE;   // the device of the last raw motion ours has had
std::map<int, bool> absolute;  // device: its x axis is absolute

int IgnoreError(Display *, XErrorEvent *) { return 0; }

// Whether `device` places the pointer rather than moving it (asked once;
// forgotten when devices come, go or change).
bool Absolute(int device)
{
    auto known = absolute.find(device);
    if (known != absolute.end())
        return known->second;
    bool placed = false;
    XErrorHandler before = xlib.setErrorHandler(IgnoreError);  // it may be gone already
    int count = 0;
    if (XIDeviceInfo *info = xlib.queryDevice(own, device, &count)) {
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < info[i].num_classes; ++c) {
                const XIAnyClassInfo *any = info[i].classes[c];
                if (any->type != XIValuatorClass)
                    continue;
                const auto *axis = reinterpret_cast<const XIValuatorClassInfo *>(any);
                if (axis->number == 0)
                    placed = axis->mode == XIModeAbsolute;
            }
        xlib.freeDeviceInfo(info);
    }
    xlib.sync(own, False);
    xlib.setErrorHandler(before);
    absolute[device] = placed;
    return placed;
}

// Takes in what our connection has received.
void Drain()
{
    while (own && xlib.pending(own) > 0) {
        XEvent e;
        xlib.nextEvent(own, &e);
        XGenericEventCookie *cookie = &e.xcookie;
        if (e.type != GenericEvent || cookie->extension != inputOpcode || !xlib.getEventData(own, cookie))
            continue;
        if (cookie->evtype == XI_RawMotion)
            lastMoved = static_cast<const XIRawEvent *>(cookie->data)->sourceid;
        else
            absolute.clear();  // a device came, went or changed
        xlib.freeEventData(own, cookie);
    }
}

// The device whose raw motion SDL has just had, as ours says.
bool LastMoveWasAbsolute()
{
    if (!own)
        return false;
    Drain();
    if (lastMoved == NO_DEVICE) {
        xlib.sync(own, False);  // it was sent to both at once: a round trip makes sure ours is in
        Drain();
    }
    return lastMoved != NO_DEVICE && Absolute(lastMoved);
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
}  // namespace

void X11_WatchPointer(SDL_Window *window)
{
    if (own)
        xlib.close(own);
    own = nullptr;
    inputOpcode = -1;
    rawSince = false;
    lastMoved = NO_DEVICE;
    absolute.clear();
    Display *sdl;
    ::Window xw;
    found = found || Find(&xlib);
    int event, error;
    if (!window || !found || !X11Of(window, &sdl, &xw)
        || !xlib.queryExtension(sdl, "XInputExtension", &inputOpcode, &event, &error)) {
        inputOpcode = -1;
        return;
    }
    // 2.1 or later: raw events arrive while another client grabs the pointer.
    own = xlib.open(DisplayString(sdl));
    int major = 2, minor = 2;
    if (!own || xlib.queryVersion(own, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
        if (own)
            xlib.close(own);
        own = nullptr;
        return;
    }
    unsigned char moves[XIMaskLen(XI_LASTEVENT)] = {};
    unsigned char devices[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(moves, XI_RawMotion);
    XISetMask(devices, XI_HierarchyChanged);
    XISetMask(devices, XI_DeviceChanged);
    XIEventMask masks[2] = {{XIAllMasterDevices, int(sizeof moves), moves},
                            {XIAllDevices, int(sizeof devices), devices}};
    xlib.selectEvents(own, DefaultRootWindow(own), masks, 2);
    xlib.flush(own);
}

bool X11_PlacedPointer(const SDL_Event &e, SDL_Window *window, int *px, int *py)
{
    if (inputOpcode < 0 || e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XGenericEventCookie &cookie = e.syswm.msg->msg.x11.event.xcookie;
    if (cookie.type != GenericEvent || cookie.extension != inputOpcode)
        return false;
    if (cookie.evtype == XI_RawMotion) {
        rawSince = true;
        Drain();  // ours keeps up
        return false;
    }
    if (cookie.evtype != XI_Motion)
        return false;
    bool placed = !rawSince || LastMoveWasAbsolute();
    rawSince = false;
    Display *sdl;
    ::Window xw, root, child;
    int rootX, rootY;
    unsigned buttons;
    return placed && X11Of(window, &sdl, &xw)
           && xlib.queryPointer(own ? own : sdl, xw, &root, &child, &rootX, &rootY, px, py, &buttons);
}
#else
void X11_WatchPointer(SDL_Window *) {}
bool X11_PlacedPointer(const SDL_Event &, SDL_Window *, int *, int *) { return false; }
#endif
#endif
