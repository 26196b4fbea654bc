// bench_present.cpp — the window's cost: one frame presented (palette
// conversion, texture upload, copy), and the processor a screen waiting
// for input takes. On SDL's dummy driver unless a display is asked for
// (PIMBLY_BENCH_DISPLAY=1 uses whatever SDL finds, e.g. under xvfb-run).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "bench_window.h"
#include "platform/window/window.h"
#include "platform/testhooks.h"
#include "platform/platform.h"

namespace {

void BM_PresentFrame(benchmark::State &state)
{
    if (!OpenBenchWindow()) {
        state.SkipWithError("no display");
        return;
    }
    uint8_t v = 0;
    for (auto _ : state) {
        I_Screen[1000] = ++v;
        Sdl_PresentNow();
    }
    I_SetVideoMode(3);
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same through SDL's own software renderer, for comparison.
void BM_PresentFrameSdlSoftwareRenderer(benchmark::State &state)
{
    setenv("SDL_RENDER_DRIVER", "software", 1);
    BM_PresentFrame(state);
    unsetenv("SDL_RENDER_DRIVER");
}
BENCHMARK(BM_PresentFrameSdlSoftwareRenderer)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// A screen waiting for input: poll the clock and the mouse as the game's
// loops do, and every 300 ms change a few pixels, for about 5 s.
void BM_WaitingScreenCpu(benchmark::State &state)
{
    if (!OpenBenchWindow()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        double cpu0 = CpuSeconds();
        auto wall0 = std::chrono::steady_clock::now();
        long start = I_Clock(), nextChange = start;
        long passes = 0;
        while (I_Clock() - start < 5000) {
            int x, y, b, count;
            I_MouseGetPos(&x, &y, &b);
            I_MouseReleases(0, &count, &x, &y);
            if (I_Clock() >= nextChange) {
                nextChange += 300;
                for (int i = 0; i < 64; ++i)
                    I_Screen[(passes + i) % SCREENBYTES] ^= 0x55;
            }
            ++passes;
        }
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
        state.counters["cpu_percent"] = 100.0 * (CpuSeconds() - cpu0) / wall;
        state.counters["frames"] = double(Sdl_PresentCount());
        state.counters["passes"] = double(passes);
    }
    I_SetVideoMode(3);
}
BENCHMARK(BM_WaitingScreenCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
