// SPDX-License-Identifier: MIT
#include "wave_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace shucks::testing {

namespace fs = std::filesystem;

namespace {

// Writes square-wave WAVE files byte by byte and finds the sounds in a raw recording again.
// WaveBytes makes the samples and puts WaveHeader in front; SoundsIn decodes a recording, cuts it
// at long silences and has Frequency measure both channels of each piece. The fixture points SDL's
// disk driver at a scratch file through the environment, so SetUp must run before a device is
// opened, and the recording must be read before TearDown deletes it.
void Put16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>((v >> 8) & 0xff));
}

// Low half first, so 0x11223344 becomes the bytes 44 33 22 11, the little-endian order RIFF uses.
void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}

// +1 or -1: a square wave that starts high.
int Square(double hz, int frame, int rate) {
    // The fraction of the current cycle: at 440 Hz and 22050 frames a second, frame 25 is at 0.499
    // and still high, frame 26 at 0.519 and low.
    const double phase = std::fmod(hz * frame / rate, 1.0);
    return phase < 0.5 ? 1 : -1;
}

// Well above resampling ripple, well below the loudest cue sample.
constexpr int kLoud = 3000;
// Silence shorter than this is part of the sound around it (a square wave's
// edges after resampling); the player leaves longer gaps between cues.
constexpr std::size_t kGapFrames = 256;

// Counts changes of sign, two to a cycle, so the result can fall short by half a cycle: 0.1 s of
// 440 Hz has 88 half waves but 87 flips, which gives 435 Hz. `frames` must not be 0; a channel
// that is never loud gives 0.
double Frequency(const std::vector<std::int16_t>& pcm, std::size_t start, std::size_t frames,
                 int channel) {
    int state = 0;
    int flips = 0;
    for (std::size_t f = start; f < start + frames; ++f) {
        const int v = pcm[f * kDeviceChannels + channel];
        // A sample between the two thresholds keeps the last state, so ripple around zero adds no
        // flips.
        const int now = v > kLoud ? 1 : (v < -kLoud ? -1 : state);
        if (state != 0 && now != state) {
            ++flips;
        }
        state = now;
    }
    return flips / 2.0 / (static_cast<double>(frames) / kDeviceRate);
}

}  // namespace

std::string WaveHeader(int formatTag, int rate, int channels, int bits, std::uint32_t dataBytes) {
    const auto block = static_cast<std::uint32_t>(channels * bits / 8);
    std::string s = "RIFF";
    // The RIFF size leaves out the first 8 bytes of the 44-byte header, hence 36 plus the data.
    Put32(s, 36 + dataBytes);
    s += "WAVEfmt ";
    Put32(s, 16);
    Put16(s, static_cast<std::uint32_t>(formatTag));
    Put16(s, static_cast<std::uint32_t>(channels));
    Put32(s, static_cast<std::uint32_t>(rate));
    Put32(s, static_cast<std::uint32_t>(rate) * block);
    Put16(s, block);
    Put16(s, static_cast<std::uint32_t>(bits));
    s += "data";
    Put32(s, dataBytes);
    return s;
}

std::string WaveBytes(const Tone& tone) {
    const int frames = static_cast<int>(std::lround(tone.seconds * tone.rate));
    std::string data;
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < tone.channels; ++c) {
            const int sign = Square(c == 0 ? tone.leftHz : tone.rightHz, f, tone.rate);
            if (tone.bits == 8) {
                // 8-bit WAVE samples are unsigned around 128, so the wave swings between 228 and
                // 28.
                data.push_back(static_cast<char>(128 + sign * 100));
            } else {
                Put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(sign * 12000)));
            }
        }
    }
    return WaveHeader(1, tone.rate, tone.channels, tone.bits,
                      static_cast<std::uint32_t>(data.size())) +
           data;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::vector<Sound> SoundsIn(const fs::path& recording) {
    std::vector<Sound> sounds;
    std::ifstream in(recording, std::ios::binary);
    if (!in) {
        return sounds;
    }
    const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> pcm(raw.size() / 2);
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        // Unsigned first, or a byte from 0x80 up could be sign-extended into the other half.
        const auto lo = static_cast<std::uint8_t>(raw[2 * i]);
        const auto hi = static_cast<std::uint8_t>(raw[2 * i + 1]);
        pcm[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
    }
    const std::size_t frames = pcm.size() / kDeviceChannels;
    auto loud = [&](std::size_t f) {
        return std::abs(pcm[f * 2]) > kLoud || std::abs(pcm[f * 2 + 1]) > kLoud;
    };
    std::size_t f = 0;
    while (f < frames) {
        if (!loud(f)) {
            ++f;
            continue;
        }
        const std::size_t start = f;
        std::size_t last = f;
        // Runs until kGapFrames have passed since the last loud frame, or to the end: loud frames
        // 100 to 4509 stop the scan at 4765 and give a length of 4410, without the silent tail.
        while (f < frames && f - last < kGapFrames) {
            if (loud(f)) {
                last = f;
            }
            ++f;
        }
        Sound s;
        s.startFrame = start;
        s.frames = last + 1 - start;
        s.leftHz = Frequency(pcm, start, s.frames, 0);
        s.rightHz = Frequency(pcm, start, s.frames, 1);
        sounds.push_back(s);
    }
    return sounds;
}

void DiskAudioTest::SetUp() {
    scratch_.emplace("shucks_sound");
    cues_ = scratch_->path() / "cues";
    fs::create_directories(cues_);
    recording_ = scratch_->path() / "recording.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", recording_.c_str(), 1);
}

void DiskAudioTest::TearDown() {
    scratch_.reset();
}

void DiskAudioTest::WriteCue(const std::string& name, const Tone& tone) const {
    WriteFile(cues_ / name, WaveBytes(tone));
}

}  // namespace shucks::testing
