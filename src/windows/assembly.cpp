// SPDX-License-Identifier: MIT
#include "windows/assembly.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>

#include "game/random.h"

namespace shucks::windows {

namespace {

// A generator that strays outside [0, 1) still yields a cell number.
int CellFor(double u) {
    if (!(u >= 0.0)) {  // also NaN
        return 0;
    }
    const double scaled = std::floor(u * kTileCount);
    // The bound is tested before the cast, since converting a double too large for int is
    // undefined: 0.5 gives cell 8, while 1.0 or infinity gives 15.
    return scaled >= kTileCount ? kTileCount - 1 : static_cast<int>(scaled);
}

}  // namespace

int Assemble(UniformSource& rng, const AssemblySteps& steps) {
    std::array<bool, kTileCount> settled{};
    int passes = 0;
    int left = kTileCount;
    while (left > 0) {
        for (int i = 0; i < kTileCount; ++i) {
            if (settled[i]) {
                continue;
            }
            int r = CellFor(rng.Next());
            // Tile i is itself unsettled here, so at least one free cell remains; when it is the
            // last, only i ends the loop.
            while (settled[r]) {
                r = CellFor(rng.Next());
            }
            if (steps.showCell) {
                steps.showCell(i, r);
            }
            // One flag serves tile and cell alike, as a tile settles only on its own number. Until
            // then two tiles may show the same cell.
            if (r == i) {
                settled[i] = true;
                --left;
            }
        }
        ++passes;
        if (steps.repaint) {
            steps.repaint();
        }
        if (steps.delay) {
            steps.delay(kPassDelaySeconds);
        }
    }
    return passes;
}

void Delay(double seconds) {
    if (!(seconds > 0.0)) {
        return;
    }
    using Clock = std::chrono::steady_clock;
    // The cap of one day keeps the conversion to clock ticks from overflowing, even for infinity.
    const auto wait = std::chrono::duration<double>(std::min(seconds, 86400.0));
    const auto until = Clock::now() + std::chrono::duration_cast<Clock::duration>(wait) +
                       Clock::duration(1);  // rounding must never shorten the wait
    while (Clock::now() < until) {
        std::this_thread::yield();
    }
}

}  // namespace shucks::windows
