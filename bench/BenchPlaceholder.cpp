#include <benchmark/benchmark.h>

// Replaced by real benchmarks as the subsystems land.
static void BM_Nothing(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_Nothing);
