// SPDX-License-Identifier: MIT
// The victory picture puts itself together by chance: pass after pass, every
// tile not yet showing its own cell draws a cell among those still free, and
// keeps it for good once it draws its own. Plain C++, free of any toolkit.
#pragma once

#include <functional>

namespace shucks {
class UniformSource;
}

namespace shucks::windows {

inline constexpr int kTileCount = 16;
inline constexpr double kPassDelaySeconds = 0.01;

struct AssemblySteps {
    std::function<void(int tile, int cell)> showCell;  // give tile the picture of cell
    std::function<void()> repaint;                     // draw the window now
    std::function<void(double seconds)> delay;         // wait between passes
};

// Runs passes until tile i shows cell i for every i. Cells are drawn as
// floor(u * 16) from `rng`, drawing again while the cell's own tile is
// settled. Returns the number of passes run.
int Assemble(UniformSource& rng, const AssemblySteps& steps);

// Waits at least `seconds` on a monotonic clock, by polling: no events of
// the program are handled meanwhile. Zero, negative or NaN return at once.
void Delay(double seconds);

}  // namespace shucks::windows
