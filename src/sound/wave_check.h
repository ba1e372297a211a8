// SPDX-License-Identifier: MIT
// Our own look at a wave file before SDL decodes it: only what a real sound
// cue can be goes on to SDL, and only as much of it as the cue player will
// play. Plain C++, so it is tested and fuzzed without an audio library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace shucks::sound {

// Sample rates a cue may have: from telephone quality to what studio
// hardware plays. Outside these a "cue" lasts minutes in a few bytes (1 Hz)
// or is no sound anyone made for playing.
inline constexpr std::uint32_t kMinCueRate = 8000;
inline constexpr std::uint32_t kMaxCueRate = 192000;
// The most channels SDL converts from.
inline constexpr std::uint16_t kMaxCueChannels = 8;

// Wave encodings SDL decodes.
namespace encoding {
inline constexpr std::uint16_t Pcm = 0x0001;
inline constexpr std::uint16_t MsAdpcm = 0x0002;
inline constexpr std::uint16_t Float = 0x0003;
inline constexpr std::uint16_t ALaw = 0x0006;
inline constexpr std::uint16_t MuLaw = 0x0007;
inline constexpr std::uint16_t ImaAdpcm = 0x0011;
inline constexpr std::uint16_t Extensible = 0xFFFE;
}  // namespace encoding

// Why a file is refused, in the order the checks are made.
enum class WaveFault {
    None,
    NotRiffWave,     // no "RIFF" ... "WAVE" at the start
    ChunkPastEnd,    // a chunk declares more bytes than the file holds
    NoFormat,        // no "fmt " chunk before the "data" chunk
    FormatTooShort,  // the "fmt " chunk lacks fields its encoding needs
    Encoding,        // an encoding SDL does not decode
    Channels,        // no channels, or more than kMaxCueChannels
    Rate,            // outside kMinCueRate to kMaxCueRate
    Bits,            // a sample size the encoding does not have
    BlockAlign,      // a block size that does not fit the samples
    NoData,          // no "data" chunk, or less than one block in it
};
inline constexpr int kWaveFaultCount = static_cast<int>(WaveFault::NoData) + 1;

const char* WaveFaultName(WaveFault fault);

struct WaveLayout {
    std::uint16_t encoding = 0;  // the real one for an extensible file
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::uint16_t blockAlign = 0;
    std::uint32_t framesPerBlock = 0;
    std::size_t dataAt = 0;     // the data chunk's first sample byte
    std::size_t dataBytes = 0;  // as declared, all of it within the file
};

struct WaveCheck {
    WaveFault fault = WaveFault::None;
    WaveLayout layout;
};

WaveCheck CheckWave(std::string_view bytes);

// The same check made on the first bytes `start` of a file of `fileSize`
// bytes: every chunk is measured against the whole file, and what lies
// beyond `start` is not looked at (the chunks that follow a data chunk
// reaching past it, or any chunk after one that does). So the chunks before
// the sound must lie within `start`. With all of the file in `start`, it is
// CheckWave.
WaveCheck CheckWaveStart(std::string_view start, std::uint64_t fileSize);

// How many bytes of a file CutWave keeps: its header and the whole blocks of
// the first `seconds` of sound.
std::size_t CutLength(const WaveLayout& layout, double seconds);

// The file `bytes`, which CheckWave accepted with `layout`, shortened to the
// whole blocks that hold the first `seconds` of sound (chunks after the data
// are left out): a long file is never decoded further than it is played.
std::string CutWave(std::string_view bytes, const WaveLayout& layout, double seconds);
// The same in place, without a copy; `bytes` holds at least CutLength bytes.
void CutWaveInPlace(std::string& bytes, const WaveLayout& layout, double seconds);

}  // namespace shucks::sound
