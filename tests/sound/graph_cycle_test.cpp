// SPDX-License-Identifier: MIT
// The graph cycle told from when buffers are asked for: a server that asks
// for each buffer in the first cycle that needs it, with the jitter and the
// odd late wake-up of a busy machine.
#include "sound/graph_cycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ostream>

namespace shucks::sound {
namespace {

using Clock = GraphCycle::Clock;
using Ms = std::chrono::duration<double, std::milli>;

Clock::time_point At(double ms) {
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(Ms(1000.0 + ms)));
}

// Buffers of `buffer` ms asked for by a graph in cycles of `cycle` ms, the
// n-th in the first cycle that starts once the n-1 before it are played.
// Each request is moved by up to `jitter` ms, and every `lateEvery`-th
// comes 3 ms late besides.
void Feed(GraphCycle& meter, double cycle, double buffer, int count, double jitter,
          int lateEvery) {
    double last = 0.0;
    for (int n = 0; n < count; ++n) {
        double at = cycle * std::ceil(n * buffer / cycle - 1e-9);
        // A fixed pattern in place of noise, so a failure repeats.
        at += jitter * std::sin(n * 2.4);
        if (lateEvery > 0 && n % lateEvery == lateEvery - 1) {
            at += 3.0;
        }
        // One callback at a time: none is asked for before the one before.
        last = std::max(last, at);
        meter.Asked(At(last));
    }
}

struct Case {
    const char* what;
    double cycle;
    double buffer;
    double jitter;
    int lateEvery;
    double told;
};

std::ostream& operator<<(std::ostream& out, const Case& c) {
    return out << c.what;
}

class GraphCycleTold : public testing::TestWithParam<Case> {};

TEST_P(GraphCycleTold, FromTheSpacingOfRequests) {
    const Case& c = GetParam();
    GraphCycle meter;
    // A refusal lasts 1.8 s: some 150 buffers of 512 frames at 44.1 kHz.
    Feed(meter, c.cycle, c.buffer, 150, c.jitter, c.lateEvery);
    const auto told = meter.Cycle();
    ASSERT_TRUE(told.has_value());
    EXPECT_NEAR(Ms(*told).count(), c.told, 0.35);
}

constexpr double kBuffer = 512.0 / 44.1;  // 11.6 ms

INSTANTIATE_TEST_SUITE_P(
    Graphs, GraphCycleTold,
    testing::Values(
        // Spacings of 10.7 and 16.0 ms.
        Case{"256 frames at 48 kHz", 256.0 / 48.0, kBuffer, 0.0, 0, 256.0 / 48.0},
        Case{"256 frames, a busy machine", 256.0 / 48.0, kBuffer, 0.25, 41, 256.0 / 48.0},
        // 10.7 and 21.3 ms: the rarer spacing is one in eleven.
        Case{"512 frames at 48 kHz", 512.0 / 48.0, kBuffer, 0.0, 0, 512.0 / 48.0},
        Case{"512 frames, a busy machine", 512.0 / 48.0, kBuffer, 0.25, 41, 512.0 / 48.0},
        // Cycles longer than a buffer: two requests at once, then a cycle.
        Case{"1024 frames at 48 kHz", 1024.0 / 48.0, kBuffer, 0.2, 0, 1024.0 / 48.0},
        Case{"2048 frames, a busy machine", 2048.0 / 48.0, kBuffer, 0.25, 41, 2048.0 / 48.0},
        // Buffers of 256 frames in cycles of 256 frames: one request a cycle.
        Case{"a buffer a cycle", 256.0 / 48.0, 256.0 / 48.0, 0.3, 0, 256.0 / 48.0},
        // Two cycles to a buffer exactly: every spacing is one buffer, and
        // the buffer is what is told, never less.
        Case{"256 frames at 44.1 kHz", 256.0 / 44.1, kBuffer, 0.2, 0, kBuffer}));

TEST(GraphCycle, TheSilenceAfterAnOpenIsEnough) {
    for (const double cycle : {256.0 / 48.0, 512.0 / 48.0, 1024.0 / 48.0}) {
        // 24 buffers, as the cue player hands after its first open, one of
        // them asked for late.
        GraphCycle meter;
        Feed(meter, cycle, kBuffer, 24, 0.25, 13);
        const auto told = meter.Cycle();
        ASSERT_TRUE(told.has_value()) << cycle;
        EXPECT_NEAR(Ms(*told).count(), cycle, 0.35);
        // With three late, too few spacings are whole cycles: what is told
        // then is never longer than the cycle, so no buffer is grown for it.
        GraphCycle spoiled;
        Feed(spoiled, cycle, kBuffer, 24, 0.25, 8);
        if (const auto shorter = spoiled.Cycle()) {
            EXPECT_LE(Ms(*shorter).count(), cycle + 0.35) << cycle;
        }
    }
}

TEST(GraphCycle, TellsNothingFromTooFewRequestsAndForgetsOnReset) {
    GraphCycle meter;
    EXPECT_FALSE(meter.Cycle().has_value());
    // A stream's first buffers, asked for at once to fill it, and one more.
    for (double at : {0.0, 0.1, 0.2, 11.6}) {
        meter.Asked(At(at));
    }
    EXPECT_FALSE(meter.Cycle().has_value());

    Feed(meter, 512.0 / 48.0, kBuffer, 150, 0.0, 0);
    ASSERT_TRUE(meter.Cycle().has_value());
    meter.Reset();
    EXPECT_FALSE(meter.Cycle().has_value());
    // The next cue's cycle alone, not the last one's.
    Feed(meter, 256.0 / 48.0, kBuffer, 150, 0.0, 0);
    ASSERT_TRUE(meter.Cycle().has_value());
    EXPECT_NEAR(Ms(*meter.Cycle()).count(), 256.0 / 48.0, 0.35);
}

}  // namespace
}  // namespace shucks::sound
