// bench_engine.cpp — how long puzzle generation and the shortest-solution search take.
#include <benchmark/benchmark.h>

#include "board.h"

namespace {

void BM_NewGame(benchmark::State &state)
{
    boardsize = uint16_t(state.range(0));
    steps = uint16_t(state.range(1));
    SeedRandom(1);
    for (auto _ : state) {
        NewGame();
        benchmark::DoNotOptimize(board);
    }
}
BENCHMARK(BM_NewGame)->Args({5, 15})->Args({4, 7})->Unit(benchmark::kMicrosecond);

// One search on a freshly generated board of the size's longest puzzle.
void BM_GetMinSteps(benchmark::State &state)
{
    boardsize = uint16_t(state.range(0));
    steps = uint16_t(state.range(1));
    SeedRandom(2);
    NewGame();
    for (auto _ : state) {
        benchmark::DoNotOptimize(clicked);
        benchmark::DoNotOptimize(GetMinSteps());
    }
}
BENCHMARK(BM_GetMinSteps)->Args({4, 7})->Args({5, 15})->Unit(benchmark::kNanosecond);

}  // namespace
