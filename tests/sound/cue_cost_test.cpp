// SPDX-License-Identifier: MIT
// What one cue costs, whatever the file: the time from the call, the bytes
// read and the memory held are those of the part that is played.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "sound/cue_player.h"
#include "wave_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SHUCKS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SHUCKS_ASAN 1
#endif
#ifdef SHUCKS_ASAN
// The sanitizer's own count of the heap (its interface header does not ship
// with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace shucks::testing {
namespace {

using sound::CueOptions;
using sound::CuePlayer;

// Heap bytes in use now, large blocks (mapped on their own) included.
std::size_t HeapInUse() {
#ifdef SHUCKS_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// Bytes this process has read through read() and its kin so far.
std::uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    ADD_FAILURE() << "no rchar in /proc/self/io";
    return 0;
}

// The heap's highest point while `f` runs, above where it stood before.
template <typename F>
std::size_t PeakHeapOf(F&& f) {
    const std::size_t before = HeapInUse();
    std::atomic<bool> done{false};
    std::atomic<std::size_t> peak{before};
    std::thread watch([&] {
        while (!done.load()) {
            peak.store(std::max(peak.load(), HeapInUse()));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    f();
    done.store(true);
    watch.join();
    return std::max(peak.load(), HeapInUse()) - std::min(before, peak.load());
}

class CueCostTest : public DiskAudioTest {};

// A 64 MiB wave at the highest rate, channels and sample size a cue may
// have lasts 10.9 s; 7.5 s of it are played. Only those are read and
// converted, and one cue holds a small multiple of them at most.
TEST_F(CueCostTest, ALongWaveIsReadAndConvertedOnlyAsFarAsItPlays) {
    constexpr int kRate = 192000, kChannels = 8, kBits = 32;
    constexpr std::uint32_t kDataBytes = 64u * 1024u * 1024u - 44u;
    std::string wave = WaveHeader(1, kRate, kChannels, kBits, kDataBytes);
    // A loud square wave, so that the file is no run of zeros.
    std::string block(static_cast<std::size_t>(kChannels) * 4u * 96u, '\0');
    for (std::size_t i = 0; i < block.size(); i += 4) {
        const bool high = (i / (kChannels * 4u)) % 96u < 48u;
        block[i + 3] = static_cast<char>(high ? 0x30 : 0xD0);
    }
    while (wave.size() < 44u + kDataBytes) {
        wave.append(block, 0, std::min(block.size(), 44u + kDataBytes - wave.size()));
    }
    WriteFile(Cues() / "huge.wav", wave);
    wave = {};
    const double part = 7.5 * kRate * kChannels * (kBits / 8);

    CueOptions options{Cues()};
    // Short, so that the test does not sit through 7.5 s of sound: the cue is
    // given up once read and converted.
    options.boundSeconds = 0.2;
    CuePlayer player(options);
    player.Warm();
    const std::uint64_t readBefore = BytesRead();
    const std::size_t peak = PeakHeapOf([&] { player.Play("huge.wav"); });
    const std::uint64_t read = BytesRead() - readBefore;

    std::printf("read %.1f MB, heap peak %.1f MB for a played part of %.1f MB\n", read / 1e6,
                peak / 1e6, part / 1e6);
    EXPECT_GT(static_cast<double>(read), part * 0.99);
    EXPECT_LT(static_cast<double>(read), part + 2.0 * 1024 * 1024)
        << "bytes read for one cue";
    EXPECT_LT(static_cast<double>(peak), 2.5 * part) << "heap held by one cue";
}

// Reading and converting count against the bound: a cue given 0.3 s in all
// is heard for no longer, and the call returns soon after.
TEST_F(CueCostTest, TheBoundRunsFromTheCall) {
    WriteCue("long.wav", Tone{.rate = 44100, .channels = 2, .seconds = 2.0, .leftHz = 500});
    CueOptions options{Cues()};
    options.boundSeconds = 0.3;
    double blocked = 0.0;
    {
        CuePlayer player(options);
        const auto start = std::chrono::steady_clock::now();
        player.Play("long.wav");
        blocked = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    EXPECT_LT(blocked, 0.3 + 0.1);
    const auto sounds = SoundsIn(Recording());
    ASSERT_EQ(sounds.size(), 1u);
    // What the device had been handed by then is still heard: two buffers.
    EXPECT_LT(sounds[0].Seconds(), 0.3 + 2 * 512.0 / kDeviceRate);
    EXPECT_GT(sounds[0].Seconds(), 0.1);
}

}  // namespace
}  // namespace shucks::testing
