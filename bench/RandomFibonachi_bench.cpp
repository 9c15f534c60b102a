#include <benchmark/benchmark.h>

#include "RandomFibonachi.h"

// One draw per 4 bytes of the settings file.
static void BM_RandomGeneratorNextMask(benchmark::State& state) {
    TRandomGenerator generator(0x2C6F93D1);
    for (auto _ : state)
        benchmark::DoNotOptimize(generator.NextMask());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomGeneratorNextMask);

// Once per file read or written: 97 divisions.
static void BM_RandomGeneratorSetSeed(benchmark::State& state) {
    TRandomGenerator generator(0);
    uint32_t seed = 0x2C6F93D1;
    for (auto _ : state) {
        generator.SetSeed(seed++);
        benchmark::DoNotOptimize(generator.Slot(96));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomGeneratorSetSeed);
