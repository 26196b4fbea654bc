// padwake.cpp — a thread that wakes the window's wait when a pad has news.
// The window keeps SDL from reading pads by itself (its wait would become a
// 1 ms loop while one is plugged in) and reads them at each pump; this
// thread opens the same device files and sleeps in poll() on them and on
// the device directory, so a pad at rest, or none, costs no wake-up.
#ifndef __EMSCRIPTEN__
#include "platform/window/padwake.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {
// An axis must move this share of its range to be news.
constexpr double NEWS_STEP = 0.125;
// A new device file is announced to SDL a moment after it appears (udev
// first sets it up): one more wake-up this long after the last one.
constexpr int SETTLE_MS = 500;
constexpr int STOP = 's';

struct Device {
    std::string path;
    int fd = -1;
    bool failed = false;  // gone or unreadable: not opened again until forgotten
    PadAxis axes[ABS_CNT];
};

// What the window and the thread share. A fork inherits the pointer but
// not the thread (and perhaps a lock its parent's thread held): it starts
// its own and leaves the copy alone.
struct Shared {
    std::mutex lock;
    std::map<int, std::string> wanted;  // pad id -> device file, as the window gives them
    int control[2] = {-1, -1};          // to the thread: look again, or stop
    std::thread thread;
};
Shared *shared = nullptr;
pid_t owner = 0;  // the process whose thread it is

void Poke(char what)
{
    if (write(shared->control[1], &what, 1) < 0) {
        // a full pipe has a poke in it already
    }
}

void Open(Device &d)
{
    d.fd = open(d.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (d.fd < 0) {
        d.failed = true;
        return;
    }
    for (int code = 0; code < ABS_CNT; ++code) {
        input_absinfo info{};
        if (ioctl(d.fd, EVIOCGABS(code), &info) == 0)
            d.axes[code] = PadAxis{info.minimum, info.maximum, info.value};
    }
}

void Close(Device &d)
{
    if (d.fd >= 0)
        close(d.fd);
    d.fd = -1;
}

// The devices become those the window wants.
void Sync(Shared &sh, std::map<int, Device> &devices)
{
    std::lock_guard<std::mutex> hold(sh.lock);
    for (auto it = devices.begin(); it != devices.end();) {
        auto w = sh.wanted.find(it->first);
        if (w == sh.wanted.end() || w->second != it->second.path) {
            Close(it->second);
            it = devices.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &[id, path] : sh.wanted)
        if (!devices.count(id)) {
            Device &d = devices[id];
            d.path = path;
            Open(d);
        }
}

// Reads what a device has; true when any of it is news. A device that
// went away is closed (SDL reports its removal when it next reads).
bool Drain(Device &d)
{
    bool news = false;
    input_event events[64];
    for (;;) {
        ssize_t n = read(d.fd, events, sizeof events);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                Close(d);
                d.failed = true;
                news = true;
            }
            return news;
        }
        for (ssize_t i = 0; i < n / ssize_t(sizeof events[0]); ++i)
            news |= PadWake_IsNews(events[i], d.axes);
    }
}

void Watch(Shared *sh, void (*wake)(), std::string dir)
{
    const int control = sh->control[0];
    int notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify >= 0 && inotify_add_watch(notify, dir.c_str(), IN_CREATE | IN_ATTRIB) < 0) {
        close(notify);
        notify = -1;
    }
    std::map<int, Device> devices;
    int settle = -1;  // poll's timeout: a follow-up wake after a new file
    for (;;) {
        Sync(*sh, devices);
        std::vector<pollfd> fds{{control, POLLIN, 0}};
        if (notify >= 0)
            fds.push_back({notify, POLLIN, 0});
        std::vector<Device *> polled;
        for (auto &[id, d] : devices)
            if (d.fd >= 0) {
                fds.push_back({d.fd, POLLIN, 0});
                polled.push_back(&d);
            }
        int n = poll(fds.data(), nfds_t(fds.size()), settle);
        if (n < 0)
            continue;  // EINTR
        if (n == 0) {
            settle = -1;
            wake();
            continue;
        }
        if (fds[0].revents) {
            char what = 0;
            while (read(control, &what, 1) == 1)
                if (what == STOP) {
                    for (auto &[id, d] : devices)
                        Close(d);
                    if (notify >= 0)
                        close(notify);
                    return;
                }
        }
        bool news = false;
        std::size_t at = 1;
        if (notify >= 0) {
            if (fds[at].revents) {
                alignas(inotify_event) char buf[4096];
                while (read(notify, buf, sizeof buf) > 0) {
                }
                news = true;
                settle = SETTLE_MS;
            }
            ++at;
        }
        for (Device *d : polled)
            if (fds[at++].revents)
                news |= Drain(*d);
        if (news)
            wake();
    }
}
}  // namespace

bool PadWake_IsNews(const input_event &e, PadAxis *axes)
{
    if (e.type == EV_KEY)
        return true;
    if (e.type != EV_ABS || e.code >= ABS_CNT)
        return false;
    PadAxis &a = axes[e.code];
    double range = double(a.max) - double(a.min);
    if (range > 0 && std::abs(double(e.value) - double(a.last)) < range * NEWS_STEP)
        return false;
    a.last = e.value;
    return true;
}

void PadWake_Start(void (*wake)(), const char *dir)
{
    if (owner == getpid())
        return;
    auto *sh = new Shared;
    if (pipe2(sh->control, O_NONBLOCK | O_CLOEXEC) != 0) {
        delete sh;
        return;
    }
    sh->thread = std::thread(Watch, sh, wake, std::string(dir));
    shared = sh;
    owner = getpid();
}

void PadWake_Stop()
{
    if (owner != getpid())
        return;
    Poke(STOP);
    shared->thread.join();
    close(shared->control[0]);
    close(shared->control[1]);
    delete shared;
    shared = nullptr;
    owner = 0;
}

void PadWake_Watch(int id, const char *path)
{
    if (owner != getpid() || !path || !*path)
        return;
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->wanted[id] = path;
    }
    Poke('w');
}

void PadWake_Forget(int id)
{
    if (owner != getpid())
        return;
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->wanted.erase(id);
    }
    Poke('w');
}
#endif
