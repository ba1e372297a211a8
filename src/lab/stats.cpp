#include "lab/stats.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "lab/autoplay.h"
#include "lab/solver.h"

namespace shucks::lab {

std::vector<DealRecord> SolveAll(const std::vector<RankDeal>& deals, const SolveOptions& options) {
    std::vector<DealRecord> records(deals.size());
    std::atomic<std::size_t> nextChunk{0};
    std::atomic<std::size_t> done{0};
    constexpr std::size_t kChunk = 64;
    const auto work = [&] {
        Solver solver;
        for (;;) {
            const std::size_t begin = nextChunk.fetch_add(kChunk);
            if (begin >= deals.size()) {
                return;
            }
            const std::size_t end = std::min(begin + kChunk, deals.size());
            for (std::size_t i = begin; i < end; ++i) {
                const auto start = std::chrono::steady_clock::now();
                const Solution s = solver.Solve(deals[i]);
                const auto stop = std::chrono::steady_clock::now();
                DealRecord& r = records[i];
                r.won = s.won;
                r.states = s.states;
                r.seconds = std::chrono::duration<double>(stop - start).count();
                r.autoWon = options.autoPlayer && PlayAutomatically(deals[i]).won;
            }
            done.fetch_add(end - begin);
        }
    };
    const int jobs = std::max(1, options.jobs);
    // With progress to report, the calling thread watches instead of solving.
    const int workers = options.progress ? jobs : jobs - 1;
    std::vector<std::thread> threads;
    for (int j = 0; j < workers; ++j) {
        threads.emplace_back(work);
    }
    if (options.progress) {
        while (done.load() < deals.size()) {
            options.progress(done.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        options.progress(done.load());
    } else {
        work();
    }
    for (auto& t : threads) {
        t.join();
    }
    return records;
}

std::vector<RankDeal> SeededDeals() {
    std::vector<RankDeal> deals;
    deals.reserve(kSeedCount);
    for (int seed = 0; seed < kSeedCount; ++seed) {
        deals.push_back(RankDeal::FromCards(DealForSeed(seed)));
    }
    return deals;
}

}  // namespace shucks::lab
