// SPDX-License-Identifier: MIT
// The check a wave file passes before SDL sees it: each refusal, the formats
// real cues come in, and the cut that keeps a long file from being decoded
// whole.
#include "sound/wave_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace shucks::sound {
namespace {

// Appends the low `bytes` bytes of `v`, lowest first, as RIFF stores its numbers: 0x1234 in 2
// bytes becomes 34 12. Higher bytes are dropped without notice, so `bytes` has to be wide enough
// for the value.
void Put(std::string& s, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFFu));
    }
}

// The inverse of Put: starting at the highest byte makes each shift leave the lowest byte last.
// The cast to unsigned char matters where char is signed, as a byte of 0xF0 would otherwise set
// all the upper bits of `v`. The caller keeps `at + bytes` within the string.
std::uint32_t Get(const std::string& s, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// `id` has to be four characters. The size field counts the body alone, neither the eight header
// bytes nor the pad byte that brings an odd body to an even length: "odd" is stored with size 3
// but takes 8 + 3 + 1 = 12 bytes.
std::string Chunk(const std::string& id, const std::string& body) {
    std::string s = id;
    Put(s, static_cast<std::uint32_t>(body.size()), 4);
    s += body;
    if (body.size() % 2 != 0) {
        s.push_back('\0');
    }
    return s;
}

// The fields of a "fmt " chunk; `extra` follows the 16 plain bytes.
struct Fmt {
    // The defaults form a valid 16-bit mono PCM format, with a block of 1 channel * 2 bytes, so a
    // case can spoil one field and leave the rest acceptable.
    std::uint16_t tag = encoding::Pcm;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t align = 2;
    std::uint16_t bits = 16;
    std::string extra = {};

    std::string Body() const {
        std::string s;
        Put(s, tag, 2);
        Put(s, channels, 2);
        Put(s, rate, 4);
        // Bytes per second is derived here, so a case that changes the rate or the block size
        // doesn't have to keep it in step.
        Put(s, rate * align, 4);
        Put(s, align, 2);
        Put(s, bits, 2);
        return s + extra;
    }
};

// The RIFF size counts what follows it, "WAVE" and the chunks, and so is the file's length less 8.
// CutWave's test relies on the same relation.
std::string Riff(const std::string& chunks) {
    std::string s = "RIFF";
    Put(s, static_cast<std::uint32_t>(4 + chunks.size()), 4);
    return s + "WAVE" + chunks;
}

// With a plain 16-byte format the sound starts at byte 12 + 8 + 16 + 8 = 44.
std::string Wave(const Fmt& fmt, std::size_t dataBytes = 4000) {
    return Riff(Chunk("fmt ", fmt.Body()) + Chunk("data", std::string(dataBytes, '\x40')));
}

// cbSize and samples per block, as both ADPCM kinds store them.
std::string AdpcmExtra(std::uint16_t samplesPerBlock, std::size_t more = 0) {
    // The first field counts the bytes after itself: the two of the sample count plus `more`.
    // AdpcmExtra(500, 32) stores 34, then 500, then 32 zero bytes.
    std::string s;
    Put(s, static_cast<std::uint32_t>(2 + more), 2);
    Put(s, samplesPerBlock, 2);
    return s + std::string(more, '\0');
}

// The length is given because the literal contains zero bytes; without it the string would end at
// the first one, which here is the very first byte.
const std::string kGuidTail("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);

// cbSize is 22 = 2 + 4 + 2 + 14, everything after the field itself. `sub` takes the first two
// bytes of the GUID and `tail` the other 14, so a case can pair a known encoding with a foreign
// tail.
std::string ExtensibleExtra(std::uint16_t sub, const std::string& tail = kGuidTail) {
    std::string s;
    Put(s, 22, 2);  // cbSize
    Put(s, 24, 2);  // valid bits
    Put(s, 4, 4);   // channel mask
    Put(s, sub, 2);
    return s + tail;
}

// Each call starts from a fresh default Fmt, so changes never leak between cases. A lambda may
// also assign a whole other format first and then spoil one field of that.
Fmt With(const std::function<void(Fmt&)>& change) {
    Fmt f;
    change(f);
    return f;
}

struct Case {
    // Also the last part of the test's name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    std::string file;
    WaveFault fault;
};

// GoogleTest finds this through the namespace of Case and prints the name on failure, in place of
// the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class WaveCheckTest : public ::testing::TestWithParam<Case> {};

// Comparing the names rather than the enum values makes a failure readable; EXPECT_STREQ compares
// the text, not the pointers.
TEST_P(WaveCheckTest, RefusesExactlyWhatNoCueIs) {
    EXPECT_STREQ(WaveFaultName(CheckWave(GetParam().file).fault), WaveFaultName(GetParam().fault));
}

// 505 is the most a 256-byte mono block can hold: its 4-byte header carries one sample and the
// other 252 bytes two each, 1 + 504.
const Fmt kImaMono{encoding::ImaAdpcm, 1, 22050, 256, 4, AdpcmExtra(505)};
// Here the block header is 7 bytes and carries two samples, so 256 bytes hold 2 + 249 * 2 = 500.
const Fmt kMsMono{encoding::MsAdpcm, 1, 22050, 256, 4, AdpcmExtra(500, 32)};

// HugeChunk declares 0xFFFFFFF0 bytes from offset 44. Added in 32 bits that wraps to 28, which
// lies inside the file, so the case also covers overflow in the end-of-chunk sum.
INSTANTIATE_TEST_SUITE_P(
    Files, WaveCheckTest,
    ::testing::Values(
        // What real cues are.
        Case{"Pcm16Mono", Wave(Fmt{}), WaveFault::None},
        Case{"Pcm8Stereo8000", Wave(Fmt{encoding::Pcm, 2, 8000, 2, 8}), WaveFault::None},
        Case{"Pcm24At192000", Wave(Fmt{encoding::Pcm, 2, 192000, 6, 24}), WaveFault::None},
        Case{"Float32", Wave(Fmt{encoding::Float, 2, 48000, 8, 32}), WaveFault::None},
        Case{"ALaw", Wave(Fmt{encoding::ALaw, 1, 8000, 1, 8}), WaveFault::None},
        Case{"MuLaw", Wave(Fmt{encoding::MuLaw, 2, 8000, 2, 8}), WaveFault::None},
        Case{"ImaAdpcm", Wave(kImaMono, 512), WaveFault::None},
        Case{"MsAdpcm", Wave(kMsMono, 512), WaveFault::None},
        Case{"ExtensiblePcm",
             Wave(Fmt{encoding::Extensible, 2, 44100, 6, 24, ExtensibleExtra(encoding::Pcm)}),
             WaveFault::None},
        Case{"EightChannels", Wave(Fmt{encoding::Pcm, 8, 44100, 16, 16}), WaveFault::None},
        Case{"OtherChunksAround",
             Riff(Chunk("LIST", "odd") + Chunk("fmt ", Fmt{}.Body()) + Chunk("fact", "1234") +
                  Chunk("data", std::string(100, '\0')) + Chunk("LIST", "x")),
             WaveFault::None},
        // Not a wave at all.
        Case{"Empty", "", WaveFault::NotRiffWave},
        Case{"ElevenBytes", Wave(Fmt{}).substr(0, 11), WaveFault::NotRiffWave},
        Case{"WrongMagic", "JUNK" + Wave(Fmt{}).substr(4), WaveFault::NotRiffWave},
        Case{"NotWave", Wave(Fmt{}).replace(8, 4, "AVI "), WaveFault::NotRiffWave},
        // Sizes beyond the file: SDL would allocate for them.
        Case{"DataChunkPastTheEnd", Wave(Fmt{}).substr(0, 100), WaveFault::ChunkPastEnd},
        Case{"HugeChunk", Riff(Chunk("fmt ", Fmt{}.Body()) + "data\xF0\xFF\xFF\xFF" + "abcd"),
             WaveFault::ChunkPastEnd},
        // The format chunk.
        Case{"NoFormatChunk", Riff(Chunk("data", "abcd")), WaveFault::NoFormat},
        Case{"FormatAfterData", Riff(Chunk("data", "abcd") + Chunk("fmt ", Fmt{}.Body())),
             WaveFault::NoFormat},
        Case{"FormatCutShort",
             Riff(Chunk("fmt ", Fmt{}.Body().substr(0, 14)) + Chunk("data", "ab")),
             WaveFault::FormatTooShort},
        Case{"AdpcmWithoutBlockSize", Wave(With([](Fmt& f) {
                 f = kImaMono;
                 // Leaves the 16 plain bytes, with no samples per block to read.
                 f.extra.clear();
             })),
             WaveFault::FormatTooShort},
        Case{"ExtensibleWithoutSubFormat",
             Wave(Fmt{encoding::Extensible, 1, 22050, 2, 16, AdpcmExtra(0)}),
             WaveFault::FormatTooShort},
        Case{"UnknownEncoding", Wave(With([](Fmt& f) { f.tag = 0x55; })), WaveFault::Encoding},
        Case{"ExtensibleForeignGuid",
             Wave(Fmt{encoding::Extensible, 1, 22050, 2, 16,
                      ExtensibleExtra(encoding::Pcm, std::string(14, 'x'))}),
             WaveFault::Encoding},
        Case{"ExtensibleAdpcm",
             Wave(Fmt{encoding::Extensible, 1, 22050, 2, 16, ExtensibleExtra(encoding::ImaAdpcm)}),
             WaveFault::Encoding},
        Case{"NoChannels", Wave(With([](Fmt& f) { f.channels = 0; })), WaveFault::Channels},
        Case{"NineChannels", Wave(Fmt{encoding::Pcm, 9, 44100, 18, 16}), WaveFault::Channels},
        // 2 000 bytes at 1 Hz would play for half an hour.
        Case{"OneHertz", Wave(Fmt{encoding::Pcm, 1, 1, 1, 8}, 2000), WaveFault::Rate},
        Case{"JustBelowTheRates", Wave(With([](Fmt& f) { f.rate = 7999; })), WaveFault::Rate},
        Case{"JustAboveTheRates", Wave(With([](Fmt& f) { f.rate = 192001; })), WaveFault::Rate},
        Case{"TwelveBitPcm", Wave(With([](Fmt& f) { f.bits = 12; })), WaveFault::Bits},
        Case{"SixtyFourBitFloat", Wave(Fmt{encoding::Float, 1, 44100, 8, 64}), WaveFault::Bits},
        Case{"SixteenBitALaw", Wave(Fmt{encoding::ALaw, 1, 8000, 2, 16}), WaveFault::Bits},
        Case{"ThreeBitAdpcm", Wave(With([](Fmt& f) {
                 f = kImaMono;
                 f.bits = 3;
             })),
             WaveFault::Bits},
        Case{"PcmBlockTooSmall", Wave(With([](Fmt& f) { f.align = 1; })), WaveFault::BlockAlign},
        Case{"PcmBlockTooLarge", Wave(With([](Fmt& f) { f.align = 4000; })), WaveFault::BlockAlign},
        Case{"AdpcmBlockOnlyHeaders", Wave(With([](Fmt& f) {
                 f = kImaMono;
                 // Four bytes are the mono block header alone, with no room for coded samples
                 // after it.
                 f.align = 4;
             })),
             WaveFault::BlockAlign},
        Case{"AdpcmMoreSamplesThanTheBlockHolds", Wave(With([](Fmt& f) {
                 f = kImaMono;
                 // One more than the 505 that fit in 256 bytes.
                 f.extra = AdpcmExtra(506);
             })),
             WaveFault::BlockAlign},
        Case{"AdpcmNoSamplesPerBlock", Wave(With([](Fmt& f) {
                 f = kMsMono;
                 // The block header alone already carries two samples, so a count of 1 is
                 // impossible.
                 f.extra = AdpcmExtra(1, 32);
             })),
             WaveFault::BlockAlign},
        // The data chunk.
        Case{"NoDataChunk", Riff(Chunk("fmt ", Fmt{}.Body())), WaveFault::NoData},
        Case{"EmptyData", Wave(Fmt{}, 0), WaveFault::NoData},
        Case{"LessThanOneBlock", Wave(kImaMono, 255), WaveFault::NoData}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CutWave, KeepsTheWholeBlocksOfTheFirstSecondsAndAValidFile) {
    struct Row {
        const char* name;
        Fmt fmt;
        std::size_t dataBytes;
        double seconds;
        // The data size expected after the cut: whole blocks, and no more than the file had.
        std::size_t keptBytes;
    };
    // In "shorter than the cut", 8 s would take 8 * 22050 * 2 = 352 800 bytes, so the 4000 present
    // all stay.
    const Row rows[] = {
        // 10 s of 16-bit stereo at 44 100 Hz, cut to 2 s: 88 200 frames.
        {"pcm", Fmt{encoding::Pcm, 2, 44100, 4, 16}, 441000 * 4, 2.0, 88200 * 4},
        // A fraction of a frame rounds up to the whole frame.
        {"pcm fraction", Fmt{encoding::Pcm, 1, 8000, 1, 8}, 8000, 0.00001, 1},
        // 2 s at 22 050 Hz is 44 100 frames: 88 blocks of 505 (87.3 rounded up).
        {"adpcm", kImaMono, 256 * 200, 2.0, 256 * 88},
        {"shorter than the cut", Fmt{}, 4000, 8.0, 4000},
        {"nothing", Fmt{}, 4000, 0.0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file =
            Riff(Chunk("fmt ", r.fmt.Body()) + Chunk("data", std::string(r.dataBytes, '\x11')) +
                 Chunk("LIST", "after"));
        // The layout goes into CutWave below, so the row stops here unless the file was accepted.
        const WaveCheck before = CheckWave(file);
        ASSERT_EQ(before.fault, WaveFault::None);
        const std::string cut = CutWave(file, before.layout, r.seconds);
        // The cut file ends with the last byte kept: the LIST chunk behind the data is gone even
        // when no sound was removed, and the single byte of "pcm fraction" gets no pad byte.
        EXPECT_EQ(cut.size(), before.layout.dataAt + r.keptBytes);
        EXPECT_EQ(Get(cut, 4, 4), cut.size() - 8);
        // The four bytes before the sound are the data chunk's size, which has to shrink along
        // with the data.
        EXPECT_EQ(Get(cut, before.layout.dataAt - 4, 4), r.keptBytes);
        // Everything before the data's size is kept, the RIFF size aside.
        EXPECT_EQ(cut.substr(8, before.layout.dataAt - 12),
                  file.substr(8, before.layout.dataAt - 12));
        // A file cut to nothing has an empty data chunk, which CheckWave refuses as NoData, so
        // only the other rows are checked again.
        if (r.keptBytes > 0) {
            const WaveCheck after = CheckWave(cut);
            EXPECT_EQ(after.fault, WaveFault::None);
            EXPECT_EQ(after.layout.dataBytes, r.keptBytes);
        }
    }
}

// The check of a long file's first bytes: chunks are measured against the
// whole file, and only what lies in the bytes read is looked at.
TEST(CheckWaveStart, JudgesALongFileByItsStart) {
    const std::string fmt = Chunk("fmt ", Fmt{}.Body());
    const std::string file =
        Riff(fmt + Chunk("data", std::string(100000, '\x11')) + Chunk("LIST", "after"));
    struct Row {
        const char* name;
        std::string start;
        // The length of the whole file, given apart from `start` because chunk ends are measured
        // against it.
        std::uint64_t size;
        WaveFault fault;
    };
    // The sound ends at 44 + 100 000 = 100 044. The second and third rows pass the same 1000
    // bytes, so the stated size alone turns None into ChunkPastEnd. Twenty bytes hold the RIFF
    // header and the format chunk's header, but none of its body.
    const Row rows[] = {
        {"whole file", file, file.size(), WaveFault::None},
        {"header and some sound", file.substr(0, 1000), file.size(), WaveFault::None},
        // The data chunk declares more than the file holds, as in CheckWave.
        {"file shorter than its data", file.substr(0, 1000), 50000, WaveFault::ChunkPastEnd},
        // The format chunk reaches past what was read: no format to judge by.
        {"format cut off", file.substr(0, 20), file.size(), WaveFault::NoFormat},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const WaveCheck check = CheckWaveStart(r.start, r.size);
        EXPECT_EQ(check.fault, r.fault) << WaveFaultName(check.fault);
        if (r.fault == WaveFault::None) {
            // The size the chunk declares, not the 956 bytes of sound that the 1000-byte start
            // contains.
            EXPECT_EQ(check.layout.dataBytes, 100000u);
            EXPECT_EQ(check.layout.dataAt, 12 + fmt.size() + 8);
        }
    }
}

}  // namespace
}  // namespace shucks::sound
