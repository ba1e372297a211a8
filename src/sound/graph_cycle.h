// SPDX-License-Identifier: MIT
// The cycle a sound server's graph runs in, told from when it asks for the
// device's buffers. PipeWire plays in fixed cycles and asks for a buffer only
// in a cycle that needs one, so the callbacks come a whole number of cycles
// apart: with buffers of 11.6 ms, 10.7 and 16.0 ms apart in cycles of 5.3 ms,
// 10.7 and 21.3 ms apart in cycles of 10.7 ms, and in cycles longer than a
// buffer two of them at once and then a cycle later. Plain C++, so it is
// tested without a sound server.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>

namespace shucks::sound {

class GraphCycle {
  public:
    using Clock = std::chrono::steady_clock;

    // Starts again, for a cue of its own.
    void Reset();
    // A buffer was asked for at `at`.
    void Asked(Clock::time_point at);
    // The cycle, once enough buffers have been asked for to tell it. Where
    // every spacing is the same, that spacing: the cycle may be a part of it,
    // and the longer figure is the one that never ends a wait too soon.
    std::optional<Clock::duration> Cycle() const;

  private:
    // Spacings are counted in bins of half a millisecond, up to 64 ms; the
    // jitter of a busy machine moves a callback by a bin or two.
    static constexpr std::chrono::microseconds kBin{500};
    static constexpr std::size_t kBins = 128;
    std::array<std::uint16_t, kBins> bins_{};
    std::uint32_t spacings_ = 0;
    std::optional<Clock::time_point> last_;
};

}  // namespace shucks::sound
