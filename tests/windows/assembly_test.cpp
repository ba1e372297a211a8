// SPDX-License-Identifier: MIT
#include "windows/assembly.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>
#include <vector>

#include "game/random.h"

namespace shucks::windows {
namespace {

// Everything the assembly did, pass by pass.
struct Recording {
    std::vector<std::vector<std::pair<int, int>>> passes{{}};  // (tile, cell) per pass
    std::vector<double> delays;
    int repaints = 0;
};

AssemblySteps Record(Recording& rec) {
    AssemblySteps steps;
    steps.showCell = [&rec](int tile, int cell) { rec.passes.back().emplace_back(tile, cell); };
    steps.repaint = [&rec] {
        ++rec.repaints;
        rec.passes.emplace_back();
    };
    steps.delay = [&rec](double s) { rec.delays.push_back(s); };
    return steps;
}

double UForCell(int cell) {
    return (cell + 0.5) / 16.0;
}

TEST(Assembly, SettlesEveryTileOnItsOwnCellAndNeverTouchesItAgain) {
    for (std::uint32_t seed : {0u, 1u, 2u, 42u, 1234u, 86399u, 0xFFFFFFFFu}) {
        SplitMixSource rng(seed);
        Recording rec;
        const int passes = Assemble(rng, Record(rec));
        rec.passes.pop_back();  // opened by the last repaint

        ASSERT_GE(passes, 1);
        EXPECT_EQ(static_cast<int>(rec.passes.size()), passes);
        EXPECT_EQ(rec.repaints, passes);
        EXPECT_EQ(rec.delays, std::vector<double>(static_cast<std::size_t>(passes), 0.01));

        std::array<int, 16> shown;
        shown.fill(-1);
        std::array<bool, 16> settled{};
        for (const auto& pass : rec.passes) {
            int lastTile = -1;
            for (const auto& [tile, cell] : pass) {
                ASSERT_GT(tile, lastTile) << "tiles are visited 0 to 15 once per pass";
                lastTile = tile;
                ASSERT_FALSE(settled[tile])
                    << "seed " << seed << ": settled tile " << tile << " changed";
                ASSERT_FALSE(settled[cell]) << "seed " << seed << ": tile " << tile << " drew cell "
                                            << cell << " of a settled tile";
                shown[tile] = cell;
                settled[tile] = (cell == tile);
            }
            // A tile left out of a pass is one already settled.
            for (int t = 0; t < 16; ++t) {
                const bool visited = std::any_of(pass.begin(), pass.end(),
                                                 [t](const auto& s) { return s.first == t; });
                if (!visited) {
                    EXPECT_TRUE(settled[t]);
                }
            }
        }
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(shown[i], i) << "seed " << seed;
        }
    }
}

// Cells come from floor(u * 16), and a cell whose tile is settled, even
// earlier in the same pass, is drawn again.
TEST(Assembly, RedrawsCellsOfSettledTiles) {
    std::vector<double> script = {UForCell(0),                // tile 0 settles
                                  UForCell(0), UForCell(5)};  // tile 1: 0 taken, shows 5
    for (int t = 2; t < 16; ++t) {
        script.push_back(UForCell(t));  // tiles 2..15 settle
    }
    // Second pass, tile 1 alone: 0 and 2 are taken, 1 is its own.
    script.insert(script.end(), {UForCell(0), UForCell(2), UForCell(1)});
    ScriptedSource rng(script);
    Recording rec;

    EXPECT_EQ(Assemble(rng, Record(rec)), 2);

    std::vector<std::pair<int, int>> first = {{0, 0}, {1, 5}};
    for (int t = 2; t < 16; ++t) {
        first.emplace_back(t, t);
    }
    EXPECT_EQ(rec.passes[0], first);
    EXPECT_EQ(rec.passes[1], (std::vector<std::pair<int, int>>{{1, 1}}));
    EXPECT_EQ(rng.Used(), script.size());
}

TEST(Assembly, NumbersAtTheEdgesOfTheRangeGiveCells) {
    // 0 and the largest double below 1 map to the first and last cell.
    std::vector<double> script;
    for (int t = 0; t < 15; ++t) {
        script.push_back(UForCell(t));
    }
    script.push_back(0.0);                  // tile 15: cell 0 is settled
    script.push_back(0.99999999999999989);  // cell 15
    ScriptedSource rng(script);
    Recording rec;
    EXPECT_EQ(Assemble(rng, Record(rec)), 1);
    EXPECT_EQ(rec.passes[0].back(), std::make_pair(15, 15));
}

TEST(Delay, WaitsAtLeastTheTimeAsked) {
    for (const double d : {0.001, 0.01, 0.05}) {
        const auto t0 = std::chrono::steady_clock::now();
        Delay(d);
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - t0;
        EXPECT_GE(waited.count(), d);
    }
}

}  // namespace
}  // namespace shucks::windows
