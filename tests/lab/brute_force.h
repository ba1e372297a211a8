// SPDX-License-Identifier: MIT
// A plain search written straight from the rules, box by box, that never
// remembers a position: the yardstick for the solver on short deals.
#pragma once

#include <array>
#include <cstdint>

namespace shucks::lab::testing {

struct BruteResult {
    bool won = false;
    bool finished = true;  // false when the node budget ran out first
    std::uint64_t nodes = 0;
};

// Whether the first `length` cards (ranks 1..13) can all be placed, every
// removal phase included. Placements try each kind of box once (its boxes
// take the same cards); removals try every ordered choice of boxes,
// empty boxes dropped first included.
BruteResult BruteForce(const std::array<std::int8_t, 52>& ranks, int length, std::uint64_t budget);

}  // namespace shucks::lab::testing
