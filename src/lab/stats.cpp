// SPDX-License-Identifier: MIT
#include "lab/stats.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>

#include "lab/autoplay.h"
#include "lab/solver.h"

namespace shucks::lab {

// Solves the deals on several threads at once. Each worker keeps one Solver and claims chunks of
// 64 deals from a shared counter until none are left. Results go straight into the slot with the
// deal's own index, so the records need no lock and keep the input order. The first exception ends
// further claims and is rethrown to the caller after the joins.
std::vector<DealRecord> SolveAll(const std::vector<RankDeal>& deals, const SolveOptions& options) {
    std::vector<DealRecord> records(deals.size());
    std::atomic<std::size_t> nextChunk{0};
    std::atomic<std::size_t> done{0};
    // The first failure of any thread (no memory left, say), passed on to
    // the caller once every thread has stopped.
    std::mutex failureMutex;
    std::exception_ptr failure;
    // With the counter at the end, every later claim returns at once; chunks already claimed still
    // run to their end.
    const auto stopAll = [&] { nextChunk.store(deals.size()); };
    constexpr std::size_t kChunk = 64;
    const auto solveChunks = [&] {
        Solver solver;
        for (;;) {
            const std::size_t begin = nextChunk.fetch_add(kChunk);
            // With 100 deals the claims begin at 0, 64 and 128: the second is cut to 64 .. 99, the
            // third returns here.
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
    std::atomic<int> running{0};
    const auto work = [&] {
        try {
            solveChunks();
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            if (!failure) {
                failure = std::current_exception();
            }
            stopAll();
        }
        // Reached after a failure too, or the progress loop below would never end.
        running.fetch_sub(1);
    };
    const int jobs = std::max(1, options.jobs);
    // With progress to report, the calling thread watches instead of solving.
    const int workers = options.progress ? jobs : jobs - 1;
    std::vector<std::thread> threads;
    try {
        threads.reserve(static_cast<std::size_t>(workers));
        for (int j = 0; j < workers; ++j) {
            // Counted before the thread starts, so the progress loop cannot see zero while a
            // worker has yet to begin.
            running.fetch_add(1);
            threads.emplace_back(work);
        }
    } catch (...) {
        // A thread that could not start: the others must still be joined.
        stopAll();
        for (auto& t : threads) {
            t.join();
        }
        throw;
    }
    if (options.progress) {
        while (running.load() > 0) {
            options.progress(done.load());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Chunks may have finished since the loop's last report.
        options.progress(done.load());
    } else {
        running.fetch_add(1);
        work();
    }
    for (auto& t : threads) {
        t.join();
    }
    if (failure) {
        // Read without the mutex: the joins have ended every other writer.
        std::rethrow_exception(failure);
    }
    return records;
}

std::vector<RankDeal> SeededDeals() {
    std::vector<RankDeal> deals;
    deals.reserve(kSeedCount);
    for (int seed = 0; seed < kSeedCount; ++seed) {
        // Pushed in seed order, so a deal's index is its seed.
        deals.push_back(RankDeal::FromCards(DealForSeed(seed)));
    }
    return deals;
}

}  // namespace shucks::lab
