// SPDX-License-Identifier: MIT
// Test aids for the cue player: wave files written from scratch, a scratch
// folder per test whose disk-audio recording is read back, and the sounds
// found in that recording.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace shucks::testing {

// A square wave per channel, PCM.
struct Tone {
    int rate = 22050;
    int channels = 1;
    int bits = 16;
    double seconds = 0.1;
    double leftHz = 440.0;
    double rightHz = 660.0;  // only for stereo
};

// The bytes of a complete RIFF/WAVE file holding `tone`.
std::string WaveBytes(const Tone& tone);
// A RIFF/WAVE header that declares `dataBytes` of data in the given format.
std::string WaveHeader(int formatTag, int rate, int channels, int bits, std::uint32_t dataBytes);

void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The recording's device format: what the player asks the device for, and
// what SDL's disk driver accepts as it stands.
inline constexpr int kDeviceRate = 44100;
inline constexpr int kDeviceChannels = 2;

// One stretch of sound in a recording, between stretches of silence.
struct Sound {
    std::size_t startFrame = 0;
    std::size_t frames = 0;
    double leftHz = 0.0;
    double rightHz = 0.0;

    double Seconds() const { return static_cast<double>(frames) / kDeviceRate; }
};

// The sounds of a raw recording (signed 16-bit, interleaved stereo); none
// when the file does not exist, i.e. no device was ever opened.
std::vector<Sound> SoundsIn(const std::filesystem::path& recording);

// A scratch folder for one test, with the disk driver recording into it.
// The recording is complete once the player writing it has been destroyed.
class DiskAudioTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The folder cue files are looked up in.
    const std::filesystem::path& Cues() const { return cues_; }
    const std::filesystem::path& Recording() const { return recording_; }
    void WriteCue(const std::string& name, const Tone& tone) const;

  private:
    std::optional<ScratchFolder> scratch_;
    std::filesystem::path cues_;
    std::filesystem::path recording_;
};

}  // namespace shucks::testing
