// x11pointer.cpp — the X pointer's absolute moves while the mouse is held.
// Every move of a device reaches clients twice: as raw motion (XInput2),
// then as the core pointer's motion, both stamped with the same server
// time. SDL's relative mode takes the raw motion of any device and drops
// the core motion. A core motion with no raw motion of its time, or with
// one from a device whose axes are absolute (a tablet, a touch screen), is
// a position; any other is a relative device's and is left to SDL.
//
// SDL consumes the raw events on its own connection, so a second one,
// opened here, watches them: raw events go to every client that asks,
// whatever grabs the pointer.
#ifndef __EMSCRIPTEN__
#include "platform/x11pointer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#if defined(SDL_VIDEO_DRIVER_X11) && __has_include(<X11/extensions/XInput2.h>)
#include <X11/extensions/XInput2.h>

#include <deque>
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
    c->pending = Xlib<decltype(c->pending)>("XPending");
    c->nextEvent = Xlib<decltype(c->nextEvent)>("XNextEvent");
    c->getEventData = Xlib<decltype(c->getEventData)>("XGetEventData");
    c->freeEventData = Xlib<decltype(c->freeEventData)>("XFreeEventData");
    c->sync = Xlib<decltype(c->sync)>("XSync");
    c->flush = Xlib<decltype(c->flush)>("XFlush");
    c->setErrorHandler = Xlib<decltype(c->setErrorHandler)>("XSetErrorHandler");
    return c->open && c->close && c->queryExtension && c->queryVersion && c->selectEvents && c->queryDevice
           && c->freeDeviceInfo && c->pending && c->nextEvent && c->getEventData && c->freeEventData && c->sync
           && c->flush && c->setErrorHandler;
}

struct RawMotion {
    Time time;
    int source;  // the device that moved
};

constexpr size_t KEPT_RAW = 256;  // far more than arrive between two pumps

Calls xlib;
Display *own = nullptr;  // our connection
int inputOpcode = 0;
std::deque<RawMotion> raw;  // oldest first
std::map<int, bool> absolute;  // device: its x axis is absolute

int IgnoreError(Display *, XErrorEvent *) { return 0; }

// Whether `device` places the pointer rather than moving it (asked once;
// the answer is forgotten when devices come, go or change).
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
    while (xlib.pending(own) > 0) {
        XEvent e;
        xlib.nextEvent(own, &e);
        XGenericEventCookie *cookie = &e.xcookie;
        if (e.type != GenericEvent || cookie->extension != inputOpcode || !xlib.getEventData(own, cookie))
            continue;
        if (cookie->evtype == XI_RawMotion) {
            const auto *r = static_cast<const XIRawEvent *>(cookie->data);
            raw.push_back(RawMotion{r->time, r->sourceid});
            if (raw.size() > KEPT_RAW)
                raw.pop_front();
        } else {
            absolute.clear();  // a device came, went or changed
        }
        xlib.freeEventData(own, cookie);
    }
}

// The raw motion stamped `time`, if any; older ones are of no more use.
const RawMotion *RawAt(Time time)
{
    // Server times wrap after 49 days: compared by their difference.
    while (!raw.empty() && static_cast<int32_t>(static_cast<uint32_t>(time - raw.front().time)) > 0)
        raw.pop_front();
    for (const RawMotion &r : raw)
        if (r.time == time)
            return &r;
    return nullptr;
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
    if (own) {
        xlib.close(own);
        own = nullptr;
    }
    raw.clear();
    absolute.clear();
    Display *sdl;
    ::Window xw;
    if (!window || !X11Of(window, &sdl, &xw) || !Find(&xlib))
        return;
    own = xlib.open(DisplayString(sdl));
    int event, error;
    // 2.1 or later: raw events arrive while another client grabs the pointer.
    int major = 2, minor = 2;
    if (!own || !xlib.queryExtension(own, "XInputExtension", &inputOpcode, &event, &error)
        || xlib.queryVersion(own, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) {
        if (own)
            xlib.close(own);
        own = nullptr;
        return;
    }
    unsigned char motion[XIMaskLen(XI_LASTEVENT)] = {};
    unsigned char devices[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(motion, XI_RawMotion);
    XISetMask(devices, XI_HierarchyChanged);
    XISetMask(devices, XI_DeviceChanged);
    XIEventMask masks[2] = {{XIAllMasterDevices, int(sizeof motion), motion},
                            {XIAllDevices, int(sizeof devices), devices}};
    xlib.selectEvents(own, DefaultRootWindow(own), masks, 2);
    xlib.flush(own);
}

bool X11_PlacedPointer(const SDL_Event &e, SDL_Window *window, int *px, int *py)
{
    if (!own || e.type != SDL_SYSWMEVENT || !e.syswm.msg || e.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent &m = e.syswm.msg->msg.x11.event;
    Display *sdl;
    ::Window xw;
    if (m.type != MotionNotify || m.xmotion.send_event || !X11Of(window, &sdl, &xw) || m.xmotion.window != xw)
        return false;
    Drain();
    const RawMotion *r = RawAt(m.xmotion.time);
    if (!r) {
        // The server sent both at once; a round trip makes sure ours is in.
        xlib.sync(own, False);
        Drain();
        r = RawAt(m.xmotion.time);
    }
    if (r && !Absolute(r->source))
        return false;
    *px = m.xmotion.x;
    *py = m.xmotion.y;
    return true;
}
#else
void X11_WatchPointer(SDL_Window *) {}
bool X11_PlacedPointer(const SDL_Event &, SDL_Window *, int *, int *) { return false; }
#endif
#endif
