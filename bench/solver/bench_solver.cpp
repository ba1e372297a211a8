// SPDX-License-Identifier: MIT
// Solving the deals of all 10 000 seeds, on one core and on all of them.
#include <benchmark/benchmark.h>

#include <thread>

#include "lab/solver.h"
#include "lab/stats.h"

namespace {

using namespace shucks::lab;

void BM_SolveAllSeeds(benchmark::State& state) {
    const auto deals = SeededDeals();
    SolveOptions options;
    options.jobs = static_cast<int>(state.range(0));
    options.autoPlayer = false;
    std::size_t won = 0;
    for (auto _ : state) {
        const auto records = SolveAll(deals, options);
        // Reset on each pass, so the winnable counter holds one pass's wins, not a sum over the
        // iterations.
        won = 0;
        for (const auto& r : records) {
            won += r.won ? 1 : 0;
        }
        benchmark::DoNotOptimize(won);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * deals.size()));
    state.counters["winnable"] = static_cast<double>(won);
}

void BM_SolveOneDeal(benchmark::State& state) {
    const auto deals = SeededDeals();
    Solver solver;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(solver.Solve(deals[i]));
        // Wraps round to the first deal, so the time is an average over differing deals, all given
        // to one Solver.
        i = (i + 1) % deals.size();
    }
    state.SetItemsProcessed(state.iterations());
}

// Doubles the job count while below the core count, then adds the count itself: 6 cores give 1, 2,
// 4, 6. An unknown count, reported as 0, leaves just 1.
void Threads(benchmark::internal::Benchmark* b) {
    const unsigned cores = std::thread::hardware_concurrency();
    b->Arg(1);
    for (unsigned n = 2; n < cores; n *= 2) {
        b->Arg(n);
    }
    if (cores > 1) {
        b->Arg(cores);
    }
}

}  // namespace

// Wall time, since the main thread's CPU time would miss work done on other threads.
BENCHMARK(BM_SolveAllSeeds)->Apply(Threads)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveOneDeal);
BENCHMARK_MAIN();
