// common.cpp — what both backends share: page 0, the palette, the choice
// of backend, the clock's ticks, key bytes and the quit request.
#include <atomic>
#include <csignal>
#include <cstring>

#include "platform/backend.h"
#include "platform/platform.h"

uint8_t I_Screen[SCREENBYTES];

namespace {
uint8_t palette[256 * 3];
PlatformOptions options;
bool useWindow = false;  // the SDL window; otherwise headless
KeyByteHandler keyHandler = nullptr;
// Keys the game has been told are down: make code, +128 for an 0xE0 key.
bool keyDown[256];
volatile std::sig_atomic_t quitRequested = 0;

extern "C" void OnQuitSignal(int) { quitRequested = 1; }

void InstallSignalHandlers()
{
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

void SendKeyBytes(uint8_t makecode, bool enhanced, bool down)
{
    if (!keyHandler)
        return;
    if (enhanced)
        keyHandler(0xE0);
    keyHandler(down ? makecode : uint8_t(makecode | 0x80));
}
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
    std::memset(keyDown, 0, sizeof keyDown);
    Script_Clear();
    Mouse_ResetLayer();
    Headless_ResetClock();
    Headless_SetPaced(opts.headless && opts.paced && opts.script.empty());
    InstallSignalHandlers();
    if (!opts.script.empty())
        return Script_Load(opts.script);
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
    if (useWindow)
        Window_Pump();
    else
        Headless_Pump();
}

long I_Clock()
{
    I_Pump();
    return Platform_TickTime(useWindow ? Window_Now() : Headless_Now());
}

void I_Delay(unsigned ms)
{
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
    SendKeyBytes(makecode, enhanced, down);
}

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

void Backend_Shutdown() { Window_Shutdown(); }
