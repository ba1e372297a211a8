// SPDX-License-Identifier: MIT
#include "sound/wave_check.h"

#include <algorithm>
#include <cmath>

#include "files/little_endian.h"

namespace shucks::sound {

namespace {

using files::Little;

// Walks the chunks of a wave file, decides whether its sound is one a cue may have, and cuts it to
// the length that will be played. CheckWaveStart measures each chunk and hands the first "fmt " to
// CheckFormat, which fills the layout; the "data" chunk adds where the sound lies. The cutting
// functions count on that layout, so they are for a file whose check ended with WaveFault::None.
// PutLittle32 rewrites the two size fields a cut makes stale.
void PutLittle32(std::string& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFFu);
    }
}

// What an extensible file's sub-format identifier holds after its two bytes
// of encoding.
constexpr std::string_view kGuidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71",
                                     14);

// Fields of the "fmt " chunk, by their offset in it.
constexpr std::size_t kFmtTag = 0, kFmtChannels = 2, kFmtRate = 4, kFmtAlign = 12, kFmtBits = 14,
                      kFmtSamplesPerBlock = 18, kFmtSubFormat = 24;
// Each size reaches the end of the last field read: the samples per block end at 18 + 2 = 20, and
// the sub-format with its tail at 24 + 2 + 14 = 40.
constexpr std::size_t kFmtPlain = 16, kFmtAdpcm = 20, kFmtExtensible = 40;

// Fills `w` while it checks, so after a fault the layout may be only partly filled or hold refused
// values. The first test that fails names the fault.
WaveFault CheckFormat(std::string_view fmt, WaveLayout& w) {
    if (fmt.size() < kFmtPlain) {
        return WaveFault::FormatTooShort;
    }
    const auto tag = static_cast<std::uint16_t>(Little(fmt, kFmtTag, 2));
    w.encoding = tag;
    w.channels = static_cast<std::uint16_t>(Little(fmt, kFmtChannels, 2));
    w.rate = Little(fmt, kFmtRate, 4);
    w.blockAlign = static_cast<std::uint16_t>(Little(fmt, kFmtAlign, 2));
    w.bits = static_cast<std::uint16_t>(Little(fmt, kFmtBits, 2));
    // Uncompressed sound counts one frame per block, which lets CutLength treat all encodings
    // alike; the ADPCM cases replace this.
    w.framesPerBlock = 1;
    switch (tag) {
        case encoding::Pcm:
        case encoding::Float:
        case encoding::ALaw:
        case encoding::MuLaw:
            break;
        case encoding::MsAdpcm:
        case encoding::ImaAdpcm:
            if (fmt.size() < kFmtAdpcm) {
                return WaveFault::FormatTooShort;
            }
            w.framesPerBlock = Little(fmt, kFmtSamplesPerBlock, 2);
            break;
        case encoding::Extensible:
            if (fmt.size() < kFmtExtensible) {
                return WaveFault::FormatTooShort;
            }
            // The sub-format takes the place of the extensible tag, so the sample size checks
            // below and the caller see the real encoding.
            w.encoding = static_cast<std::uint16_t>(Little(fmt, kFmtSubFormat, 2));
            if (fmt.substr(kFmtSubFormat + 2, kGuidTail.size()) != kGuidTail ||
                (w.encoding != encoding::Pcm && w.encoding != encoding::Float &&
                 w.encoding != encoding::ALaw && w.encoding != encoding::MuLaw)) {
                return WaveFault::Encoding;
            }
            break;
        default:
            return WaveFault::Encoding;
    }
    if (w.channels == 0 || w.channels > kMaxCueChannels) {
        return WaveFault::Channels;
    }
    if (w.rate < kMinCueRate || w.rate > kMaxCueRate) {
        return WaveFault::Rate;
    }
    switch (w.encoding) {
        case encoding::Pcm:
            if (w.bits != 8 && w.bits != 16 && w.bits != 24 && w.bits != 32) {
                return WaveFault::Bits;
            }
            break;
        case encoding::Float:
            if (w.bits != 32) {
                return WaveFault::Bits;
            }
            break;
        case encoding::ALaw:
        case encoding::MuLaw:
            if (w.bits != 8) {
                return WaveFault::Bits;
            }
            break;
        default:  // the two ADPCM kinds
            if (w.bits != 4) {
                return WaveFault::Bits;
            }
            break;
    }
    if (w.encoding == encoding::MsAdpcm || w.encoding == encoding::ImaAdpcm) {
        // Each block starts with a header per channel (7 bytes for MS, 4 for
        // IMA), then 4-bit samples; it must hold what it says it holds.
        const std::uint32_t header = (w.encoding == encoding::MsAdpcm ? 7u : 4u) * w.channels;
        // Frames stored in the block header itself, which therefore take no room among the 4-bit
        // samples.
        const std::uint32_t headerFrames = w.encoding == encoding::MsAdpcm ? 2u : 1u;
        // The first two tests keep the unsigned subtractions from wrapping. Adding 1 before
        // halving rounds half a byte up: a mono IMA block of 256 bytes has 252 after its header,
        // so 505 frames fit, (504 + 1) / 2 = 252, and 506 do not, (505 + 1) / 2 = 253.
        if (w.blockAlign <= header || w.framesPerBlock < headerFrames ||
            (static_cast<std::uint64_t>(w.framesPerBlock - headerFrames) * w.channels + 1) / 2 >
                w.blockAlign - header) {
            return WaveFault::BlockAlign;
        }
    } else if (w.blockAlign != static_cast<std::uint32_t>(w.channels) * (w.bits / 8u)) {
        // An uncompressed block is exactly one frame: 16-bit stereo needs 2 * 2 = 4 bytes.
        return WaveFault::BlockAlign;
    }
    return WaveFault::None;
}

}  // namespace

const char* WaveFaultName(WaveFault fault) {
    switch (fault) {
        case WaveFault::None:
            return "none";
        case WaveFault::NotRiffWave:
            return "not RIFF/WAVE";
        case WaveFault::ChunkPastEnd:
            return "chunk past the end";
        case WaveFault::NoFormat:
            return "no format chunk";
        case WaveFault::FormatTooShort:
            return "format chunk too short";
        case WaveFault::Encoding:
            return "encoding";
        case WaveFault::Channels:
            return "channels";
        case WaveFault::Rate:
            return "sample rate";
        case WaveFault::Bits:
            return "bits per sample";
        case WaveFault::BlockAlign:
            return "block size";
        case WaveFault::NoData:
            return "no data";
    }
    // Reached only by a value that is none of the enumerators, such as one cast from an integer.
    return "?";
}

WaveCheck CheckWave(std::string_view bytes) {
    return CheckWaveStart(bytes, bytes.size());
}

WaveCheck CheckWaveStart(std::string_view bytes, std::uint64_t fileSize) {
    WaveCheck check;
    // With the file at least as long as `bytes`, and the loop holding at + 8 within `bytes`, the
    // subtraction from fileSize below cannot wrap.
    fileSize = std::max<std::uint64_t>(fileSize, bytes.size());
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") {
        check.fault = WaveFault::NotRiffWave;
        return check;
    }
    // SDL sizes its buffers from the sizes chunks declare before it finds out
    // whether the bytes are there: every chunk is measured first, so a few
    // bytes declaring a 4 GiB chunk never make it allocate 4 GiB.
    bool haveFormat = false;
    bool haveData = false;
    // Stands until a "fmt " chunk is checked, so a file without one, or with one only after its
    // data, reports NoFormat.
    WaveFault formatFault = WaveFault::NoFormat;
    std::size_t at = 12;
    // Fewer than 8 bytes left cannot hold a chunk header; they are ignored, not refused.
    while (at + 8 <= bytes.size()) {
        const std::string_view id = bytes.substr(at, 4);
        const std::uint64_t size = Little(bytes, at + 4, 4);
        if (size > fileSize - (at + 8)) {
            check.fault = WaveFault::ChunkPastEnd;
            return check;
        }
        // Whether the whole chunk lies in `bytes`. A data chunk needs only its header here, but
        // any other chunk that runs past ends the walk unread.
        const bool seen = size <= bytes.size() - (at + 8);
        if (!seen && id != "data") {
            break;
        }
        // Only the first "fmt " counts, and only ahead of the data; later ones are measured and
        // skipped.
        if (id == "fmt " && !haveFormat && !haveData) {
            haveFormat = true;
            formatFault =
                CheckFormat(bytes.substr(at + 8, static_cast<std::size_t>(size)), check.layout);
        } else if (id == "data" && !haveData) {
            haveData = true;
            check.layout.dataAt = at + 8;
            check.layout.dataBytes = static_cast<std::size_t>(size);
        }
        if (!seen) {
            break;
        }
        // Chunks start at even distances, so an odd size has a padding byte: a chunk of 5 bytes at
        // 12 puts the next at 12 + 8 + 5 + 1 = 26.
        at += 8 + static_cast<std::size_t>(size) + static_cast<std::size_t>(size & 1u);
    }
    if (formatFault != WaveFault::None) {
        check.fault = formatFault;
    } else if (!haveData || check.layout.dataBytes < check.layout.blockAlign) {
        check.fault = WaveFault::NoData;
    }
    return check;
}

// Goes from seconds to frames to blocks, rounding up both times so that the cut never falls short
// of the time asked for. At 44100 Hz, 7.5 s are 330750 frames; in blocks of 505 frames and 256
// bytes that makes 655 blocks, or 167680 bytes after dataAt.
std::size_t CutLength(const WaveLayout& layout, double seconds) {
    const double frames = std::ceil(std::max(0.0, seconds) * layout.rate);
    const double blocks = std::ceil(frames / std::max<std::uint32_t>(1, layout.framesPerBlock));
    const double wanted = blocks * layout.blockAlign;
    // Compared as doubles first, so that a length too large for size_t is never converted.
    const std::size_t keep = wanted < static_cast<double>(layout.dataBytes)
                                 ? static_cast<std::size_t>(wanted)
                                 : layout.dataBytes;
    return layout.dataAt + keep;
}

void CutWaveInPlace(std::string& bytes, const WaveLayout& layout, double seconds) {
    bytes.resize(CutLength(layout, seconds));
    // The RIFF size leaves out its own first 8 bytes, and the data size sits in the 4 bytes before
    // dataAt. With dataAt 44 and 1000 bytes kept, the file is 1044 bytes long and the fields
    // become 1036 and 1000.
    PutLittle32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    PutLittle32(bytes, layout.dataAt - 4, static_cast<std::uint32_t>(bytes.size() - layout.dataAt));
}

std::string CutWave(std::string_view bytes, const WaveLayout& layout, double seconds) {
    // Copies only the part that is kept; the resize in CutWaveInPlace then finds the length
    // already right.
    std::string out(bytes.substr(0, CutLength(layout, seconds)));
    CutWaveInPlace(out, layout, seconds);
    return out;
}

}  // namespace shucks::sound
