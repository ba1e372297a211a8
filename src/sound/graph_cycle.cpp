// SPDX-License-Identifier: MIT
#include "sound/graph_cycle.h"

#include <cmath>
#include <utility>

namespace shucks::sound {

namespace {

// Fewer spacings than this tell nothing: the first buffers of a stream come
// at once, to fill it.
constexpr std::uint32_t kFewest = 8;
// The cycles looked for: PipeWire's longest by default is 2048 frames,
// 42.7 ms at 48 kHz, and below a millisecond no cue is late.
constexpr double kLongestMs = 60.0;
constexpr double kShortestMs = 1.0;
constexpr double kStepMs = 0.05;
// A spacing this far from a whole number of cycles is one of them still:
// half a bin, and the jitter a busy machine adds.
constexpr double kSlackMs = 0.75;
// The share of spacings a cycle must account for. A wake-up late by a few
// milliseconds spoils the two spacings around it, and one in fifty was seen
// on a busy machine; in cycles of 5.3 ms, twice that cycle accounts for only
// the four spacings in five that are 10.7 ms.
constexpr double kShare = 0.9;

}  // namespace

void GraphCycle::Reset() {
    bins_.fill(0);
    spacings_ = 0;
    last_.reset();
}

void GraphCycle::Asked(Clock::time_point at) {
    if (last_ && at >= *last_) {
        const auto bin = static_cast<std::size_t>((at - *last_) / kBin);
        if (bin < kBins && bins_[bin] < UINT16_MAX) {
            ++bins_[bin];
            ++spacings_;
        }
    }
    last_ = at;
}

std::optional<GraphCycle::Clock::duration> GraphCycle::Cycle() const {
    if (spacings_ < kFewest) {
        return std::nullopt;
    }
    // The spacings seen, each once with its count: a few bins out of all.
    const double binMs = std::chrono::duration<double, std::milli>(kBin).count();
    std::array<std::pair<double, double>, kBins> seen{};
    std::size_t kinds = 0;
    for (std::size_t i = 0; i < kBins; ++i) {
        if (bins_[i] != 0) {
            seen[kinds++] = {(static_cast<double>(i) + 0.5) * binMs, bins_[i]};
        }
    }
    // The longest cycle of which nearly every spacing is a whole number,
    // none included (two buffers asked for in one cycle). A shorter one
    // accounts for them as well, so the longest is the graph's own.
    for (double cycle = kLongestMs; cycle >= kShortestMs; cycle -= kStepMs) {
        double accounted = 0.0;
        double sumXk = 0.0;
        double sumKk = 0.0;
        for (std::size_t i = 0; i < kinds; ++i) {
            const auto [x, count] = seen[i];
            const double k = std::round(x / cycle);
            if (std::abs(x - k * cycle) <= kSlackMs) {
                accounted += count;
                sumXk += count * x * k;
                sumKk += count * k * k;
            }
        }
        if (accounted >= kShare * spacings_) {
            if (sumKk == 0.0) {
                return std::nullopt;
            }
            // The slack lets a cycle a little longer than the graph's pass;
            // the spacings it accounts for then tell the cycle closely.
            return std::chrono::duration_cast<Clock::duration>(
                std::chrono::duration<double, std::milli>(sumXk / sumKk));
        }
    }
    return std::nullopt;
}

}  // namespace shucks::sound
