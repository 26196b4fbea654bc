// common.cpp — what both backends share: page 0, the palette, the choice
// of backend, the clock's ticks, key bytes and the quit request.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <deque>

#include "platform/backend.h"
#include "platform/platform.h"

uint8_t I_Screen[SCREENBYTES];

namespace {
uint8_t palette[256 * 3];
PlatformOptions options;
bool useWindow = false;  // the SDL window; otherwise headless
KeyByteHandler keyHandler = nullptr;
// Keys as the player has left them (the game may not have been told yet):
// make code, +128 for an 0xE0 key.
bool keyDown[256];
bool buttonDown[2];

// Key and button changes on their way to the game, in the order they came.
// Each key and button changes at most once every HOLD_MS of program time,
// so that a press and release arriving together (an on-screen keyboard, a
// remote desktop) are both seen by a whole pass of any polling loop: the
// busiest, the main menu's, pumps about 20 times a pass, and headless each
// pump is 1 ms. Held changes go on at the next pump or input.
constexpr long HOLD_MS = 32;
constexpr int BUTTON_SLOT = 256;  // slots 256, 257: the mouse buttons
struct Change {
    int slot;  // key (as keyDown) or BUTTON_SLOT + button
    bool down;
};
std::deque<Change> pending;
long delivered = 0;  // changes handed to the game so far
long lastChange[BUTTON_SLOT + 2];  // program time of each slot's last change
bool changedYet[BUTTON_SLOT + 2];

volatile std::sig_atomic_t quitRequested = 0;

extern "C" void OnQuitSignal(int) { quitRequested = 1; }

// No SA_RESTART: a quit must cut short any call the program is blocked in,
// so that the next pump can end it. A file-size limit makes a write fail
// (and the save say so) instead of killing the game.
void InstallSignalHandlers()
{
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);
}

void SendKeyBytes(uint8_t makecode, bool enhanced, bool down)
{
    if (!keyHandler)
        return;
    if (enhanced)
        keyHandler(0xE0);
    keyHandler(down ? makecode : uint8_t(makecode | 0x80));
}

// Program ms until the change at the head of the queue may go on (0: now).
long HeadWait(long now)
{
    int slot = pending.front().slot;
    // A clock set back (tests) must not hold a key for ever.
    if (!changedYet[slot] || lastChange[slot] > now)
        return 0;
    return std::max(0L, lastChange[slot] + HOLD_MS - now);
}

// Hands over queued changes until one must wait for its key's or button's
// last change to have been seen; the rest wait behind it, keeping order.
void Deliver()
{
    long now = Platform_Now();
    while (!pending.empty() && HeadWait(now) == 0) {
        Change c = pending.front();
        pending.pop_front();
        ++delivered;
        lastChange[c.slot] = now;
        changedYet[c.slot] = true;
        if (c.slot >= BUTTON_SLOT)
            Mouse_SetButton(c.slot - BUTTON_SLOT, c.down);
        else
            SendKeyBytes(uint8_t(c.slot & 0x7F), c.slot >= 128, c.down);
    }
}

void Queue(int slot, bool down)
{
    pending.push_back(Change{slot, down});
    Deliver();
}

void ResetInput()
{
    std::memset(keyDown, 0, sizeof keyDown);
    std::memset(buttonDown, 0, sizeof buttonDown);
    std::memset(changedYet, 0, sizeof changedYet);
    pending.clear();
}

// Every pump and pause: held changes whose time has come go on.
void Step() { Deliver(); }
}  // namespace

// ---- Start-up -------------------------------------------------------------

int I_Init(const PlatformOptions &opts)
{
    options = opts;
#ifdef __EMSCRIPTEN__
    useWindow = true;  // the page's backend runs a script on the virtual clock itself
#else
    useWindow = !opts.headless;
#endif
    quitRequested = 0;
    ResetInput();
    Script_Clear();
    Mouse_ResetLayer();
    Headless_ResetClock();
    Headless_SetPaced(opts.headless && opts.paced && opts.script.empty());
    if (useWindow)
        Window_StartClock(!opts.record.empty());
    InstallSignalHandlers();
    if (!opts.script.empty()) {
        if (int status = Script_Load(opts.script))
            return status;
        unsigned seed;
        if (!options.haveSeed && Script_Seed(&seed)) {
            options.haveSeed = true;
            options.seed = seed;
        }
    }
    if (!opts.record.empty()) {
        // The replay must meet the same boards: the recording fixes the seed.
        if (!options.haveSeed) {
            options.haveSeed = true;
            options.seed = unsigned(std::time(nullptr)) & 0xFFFFu;
        }
        if (!Record_Open(opts.record, options.seed))
            return 2;
    }
    return 0;
}

const PlatformOptions &I_Options() { return options; }

// ---- Display --------------------------------------------------------------

int I_SetVideoMode(int mode)
{
    if (useWindow)
        return Window_SetVideoMode(mode);
    if (mode != 0x13)
        std::memset(I_Screen, 0, sizeof I_Screen);
    return mode;
}

void I_SetPaletteEntry(int index, int r, int g, int b)
{
    uint8_t *p = palette + 3 * (index & 255);
    p[0] = uint8_t(r & 63);
    p[1] = uint8_t(g & 63);
    p[2] = uint8_t(b & 63);
}

const uint8_t *I_Palette() { return palette; }

// ---- Clock ----------------------------------------------------------------

long Platform_TickTime(long ms)
{
    // Whole timer ticks of 1000/18.2 ms, read in milliseconds.
    long ticks = ms * 182 / 10000;
    return ticks * 10000 / 182;
}

void I_Pump()
{
    Step();
    if (useWindow)
        Window_Pump();
    else
        Headless_Pump();
}

long Platform_Now() { return useWindow ? Window_Now() : Headless_Now(); }

long I_Clock()
{
    I_Pump();
    return Platform_TickTime(Platform_Now());
}

void I_Delay(unsigned ms)
{
    Step();
    if (useWindow)
        Window_Delay(ms);
    else
        Headless_Delay(ms);
}

void I_Sleep(unsigned seconds) { I_Delay(seconds * 1000u); }

// ---- Keyboard -------------------------------------------------------------

KeyByteHandler I_GetKeyHandler() { return keyHandler; }
void I_SetKeyHandler(KeyByteHandler handler) { keyHandler = handler; }

void I_InjectKey(uint8_t makecode, bool enhanced, bool down)
{
    makecode &= 0x7F;
    bool &held = keyDown[makecode + (enhanced ? 128 : 0)];
    // A second down is the platform's key repeat; an up for a key the game
    // never saw go down (a key the window kept for itself) is not news.
    if (held == down)
        return;
    held = down;
    Record_Key(makecode, enhanced, down);
    Queue(makecode + (enhanced ? 128 : 0), down);
}

void I_InjectMouseButton(int button, bool down)
{
    if (button < 0 || button >= 2 || buttonDown[button] == down)
        return;
    buttonDown[button] = down;
    Record_Button(button, down);
    Queue(BUTTON_SLOT + button, down);
}

long Platform_InputDelivered() { return delivered; }

long Platform_InputDueIn() { return pending.empty() ? -1 : HeadWait(Platform_Now()); }

bool Platform_UsKeyForChar(int ch, uint8_t *makecode)
{
    static const uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                        0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                        0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    if (ch >= 'a' && ch <= 'z')
        ch -= 'a' - 'A';
    if (ch >= 'A' && ch <= 'Z') {
        *makecode = letters[ch - 'A'];
        return true;
    }
    if (ch >= '1' && ch <= '9') {
        *makecode = uint8_t(0x02 + (ch - '1'));
        return true;
    }
    if (ch == '0') {
        *makecode = 0x0B;
        return true;
    }
    return false;
}

void Platform_ReleaseAllKeys()
{
    for (int i = 0; i < 256; ++i)
        if (keyDown[i])
            I_InjectKey(uint8_t(i & 0x7F), i >= 128, false);
}

// ---- Quit -------------------------------------------------------------------

void Platform_RequestQuit() { quitRequested = 1; }

void Platform_CheckQuit()
{
    if (quitRequested && !Platform_Exiting())
        I_Exit(0);
}

void Backend_Shutdown()
{
    Record_Close();
    Window_Shutdown();
}
