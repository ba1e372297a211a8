// SPDX-License-Identifier: MIT
// Solving many deals at once, spread over threads, with the time each took.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "lab/model.h"

namespace shucks::lab {

struct DealRecord {
    bool won = false;      // with perfect play
    bool autoWon = false;  // by the simple automatic player
    std::uint64_t states = 0;
    double seconds = 0.0;  // the exact solver's time for this deal
};

struct SolveOptions {
    int jobs = 1;
    bool autoPlayer = true;
    // Called now and then from the calling thread with the number of deals done.
    std::function<void(std::size_t done)> progress;
};

// One record per deal, in the order given.
std::vector<DealRecord> SolveAll(const std::vector<RankDeal>& deals, const SolveOptions& options);

// The deals of seeds 0 .. 9 999, as the game deals them.
std::vector<RankDeal> SeededDeals();

}  // namespace shucks::lab
