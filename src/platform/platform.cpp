// platform.cpp — start-up: the backends this build has, the one chosen,
// and the game's calls for the display and the clock passed to it.
#include <cstring>
#include <ctime>

#include "platform/backend.h"
#include "platform/shared/system.h"
#include "platform/shared/pacer.h"
#include "platform/shared/input.h"
#include "platform/shared/frame.h"
#include "platform/shared/png.h"
#include "platform/headless/script.h"
#include "platform/headless/record.h"
#include "platform/testhooks.h"
#include "platform/platform.h"

namespace {
// The one place that lists them: a build shows its display in a window or
// in a page; a script, or --headless, runs the headless backend in both.
#ifdef __EMSCRIPTEN__
const Backend &displayBackend = WebBackend;
#else
const Backend &displayBackend = SdlBackend;
#endif

const Backend *backend = &HeadlessBackend;  // until I_Init chooses (tests rely on that)
PlatformOptions options;
}  // namespace

std::string Platform_Png(const uint8_t *pixels, int width, int height, const uint8_t *palette6)
{
#ifdef __EMSCRIPTEN__
    return Png_StoredIndexed(pixels, width, height, palette6);  // no libpng in the browser
#else
    return Png_Indexed(pixels, width, height, palette6);
#endif
}

bool Platform_SameBytes(const uint8_t *a, const uint8_t *b, std::size_t n)
{
#ifdef __EMSCRIPTEN__
    // The browser's memcmp is a byte loop: eight bytes at a time is several
    // times quicker.
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            return false;
    }
    for (; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
#else
    return std::memcmp(a, b, n) == 0;
#endif
}

const Backend &Platform_Backend() { return *backend; }
const Backend &Platform_DisplayBackend() { return displayBackend; }

// ---- Start-up -------------------------------------------------------------

int I_Init(const PlatformOptions &opts)
{
    options = opts;
    backend = opts.headless || !opts.script.empty() ? &HeadlessBackend : &displayBackend;
    Input_Reset();
    Script_Clear();
    Mouse_ResetLayer();
    backend->start(opts);
    Platform_InstallSignalHandlers();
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
            return Record_Status() ? Record_Status() : 2;  // not written, or not even opened
    }
    return 0;
}

const PlatformOptions &I_Options() { return options; }

// ---- Display --------------------------------------------------------------

int I_SetVideoMode(int mode)
{
    int result = backend->setVideoMode(mode);
    Frame_SetOn(mode == 0x13 && result != 0);
    return result;
}

void I_SetIcon(const uint8_t *indices, int width, int height) { backend->setIcon(indices, width, height); }

// ---- Clock ----------------------------------------------------------------

long Platform_Now() { return backend->now(); }

void I_Pump()
{
    Input_Step(1);
    backend->pump();
}

long I_Clock()
{
    I_Pump();
    Pacer_ClockRead();
    return Pacer_TickTime(Platform_Now());
}

void I_Delay(unsigned ms)
{
    Input_Step(ms);
    backend->delay(ms);
}

void I_Sleep(unsigned seconds) { I_Delay(seconds * 1000u); }

void Backend_Shutdown()
{
    Record_Close();
    backend->shutdown();
}
