// SPDX-License-Identifier: MIT
// Helpers shared by the lab tests: running replay scripts in memory and
// deals built for the search to stay small.
#pragma once

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "game/deck.h"
#include "lab/parse.h"
#include "lab/replay.h"

namespace shucks::lab::testing {

struct ScriptRun {
    std::string out;
    std::string err;
    ReplayResult result;
};

inline ScriptRun RunScript(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    std::ostringstream err;
    ScriptRun run;
    run.result = RunReplay(in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

inline std::string DealLine(int seed) {
    return FormatDeal(DealForSeed(seed)) + "\n";
}

inline std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// The ranks of seed `seed` with its first `faces` face cards moved to the
// front: the role boxes fill early, so the search stays small, and short
// deals are often lost.
inline std::array<std::int8_t, 52> FacesFirst(int seed, int faces) {
    const auto cards = DealForSeed(seed);
    std::array<std::int8_t, 52> ranks{};
    int n = 0;
    int moved = 0;
    for (const auto id : cards) {
        if (RankOf(id) > 10 && moved < faces) {
            ranks[n++] = static_cast<std::int8_t>(RankOf(id));
            ++moved;
        }
    }
    moved = 0;
    for (const auto id : cards) {
        if (RankOf(id) > 10 && moved < faces) {
            ++moved;
            continue;
        }
        ranks[n++] = static_cast<std::int8_t>(RankOf(id));
    }
    return ranks;
}

}  // namespace shucks::lab::testing
