// bench_graphics.cpp — how long a whole-page copy and a 40x40 sprite draw take.
#include <benchmark/benchmark.h>

#include "graphics.h"

namespace {

void SetUpPages()
{
    AllocBufSpace();
    ResetClipRect();
    SetVideoPage(1);
    for (int i = 0; i < 64000; ++i)
        VBufferPage[i] = uint8_t(i);
}

// Every frame a screen shows goes through this copy.
void BM_ShowBuffer(benchmark::State &state)
{
    SetUpPages();
    for (auto _ : state) {
        ShowBuffer();
        benchmark::DoNotOptimize(VScreenPage);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * 64000);
}
// Repeated so that the median is reported even without --benchmark_repetitions.
BENCHMARK(BM_ShowBuffer)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// A 40x40 face: wholly visible (rows copied from the block itself) and cut
// at the left edge (through a temporary block).
void BM_PutImage40(benchmark::State &state)
{
    SetUpPages();
    Image sprite = AllocImageSpace(40, 40);
    SetVideoPage(1);
    GetImage(100, 80, 139, 119, sprite);
    int left = int(state.range(0));
    for (auto _ : state) {
        PutImage(left, 50, sprite);
        benchmark::ClobberMemory();
    }
    FreeImage(sprite);
}
BENCHMARK(BM_PutImage40)->Arg(140)->Arg(-10)->Unit(benchmark::kNanosecond);

}  // namespace
