// SPDX-License-Identifier: MIT
// The run-time files as shipped: every cue the program asks for exists under
// its exact name and is a short PCM wave with headroom; the help text has CR LF
// line ends; the pictures have the formats and sizes their windows lay out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "game/cues.h"

namespace shucks {
namespace {

namespace fs = std::filesystem;

const fs::path kData = SHUCKS_DATA_DIR;
const fs::path kAssets = SHUCKS_ASSETS_DIR;

std::vector<std::uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b.at(at) | (b.at(at + 1) << 8);
}
std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return Le16(b, at) | (Le16(b, at + 2) << 16);
}
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b.at(at)} << 24) | (b.at(at + 1) << 16) | (b.at(at + 2) << 8) |
           b.at(at + 3);
}
bool TagAt(const std::vector<std::uint8_t>& b, std::size_t at, std::string_view tag) {
    return b.size() >= at + tag.size() && std::equal(tag.begin(), tag.end(), b.begin() + at);
}

// What the test needs of a wave file; a field stays empty when its chunk is missing.
struct Wave {
    bool riff_wave = false;
    std::uint32_t format = 0, channels = 0, rate = 0, bits = 0, block_align = 0;
    std::optional<std::vector<std::uint8_t>> samples;
};

Wave ParseWave(const std::vector<std::uint8_t>& b) {
    Wave w;
    w.riff_wave = TagAt(b, 0, "RIFF") && TagAt(b, 8, "WAVE");
    if (!w.riff_wave) {
        return w;
    }
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = Le32(b, at + 4);
        const std::size_t body = at + 8;
        if (size > b.size() - body) {
            break;  // a chunk running past the end: leave the rest unread
        }
        if (TagAt(b, at, "fmt ") && size >= 16) {
            w.format = Le16(b, body);
            w.channels = Le16(b, body + 2);
            w.rate = Le32(b, body + 4);
            w.block_align = Le16(b, body + 12);
            w.bits = Le16(b, body + 14);
        } else if (TagAt(b, at, "data")) {
            w.samples.emplace(b.begin() + body, b.begin() + body + size);
        }
        at = body + size + (size & 1);  // chunks are padded to even length
    }
    return w;
}

// Every cue the program plays, with the longest it may last: the game waits for each.
struct Cue {
    std::string_view name;
    double max_seconds;
};
const Cue kCues[] = {
    {cue::Occupied, 2.0},  {cue::WrongBox, 2.0},   {cue::Table, 2.0},     {cue::BoardStuck, 2.0},
    {cue::KingStuck, 2.0}, {cue::QueenStuck, 2.0}, {cue::JackStuck, 2.0}, {cue::WinWoo, 2.0},
    {cue::Applause, 3.0},  {cue::PartyHorn, 2.0},  {cue::Congrats, 2.0},  {cue::ThankYou, 2.0},
};

TEST(ShippedCues, EveryCueExistsUnderItsExactName) {
    // The game looks files up by these names; a case-folding file system must not hide a typo.
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(kData)) {
        present.insert(entry.path().filename().string());
    }
    for (const Cue& c : kCues) {
        EXPECT_TRUE(present.contains(std::string(c.name))) << c.name;
    }
}

TEST(ShippedCues, AreShortPcmWavesWithHeadroom) {
    for (const Cue& c : kCues) {
        SCOPED_TRACE(std::string(c.name));
        const Wave w = ParseWave(ReadAll(kData / c.name));
        ASSERT_TRUE(w.riff_wave);
        EXPECT_EQ(w.format, 1u) << "plain PCM";
        EXPECT_EQ(w.bits, 16u);
        EXPECT_TRUE(w.channels == 1 || w.channels == 2) << w.channels;
        EXPECT_GE(w.rate, 22050u);
        ASSERT_EQ(w.block_align, w.channels * 2);
        ASSERT_TRUE(w.samples.has_value()) << "no data chunk";
        const std::vector<std::uint8_t>& s = *w.samples;
        const double seconds = static_cast<double>(s.size()) / (w.block_align * w.rate);
        EXPECT_GT(seconds, 0.2);
        EXPECT_LT(seconds, c.max_seconds);

        // Headroom: no sample above -1 dBFS. Loudness and the true peak between
        // samples take a real meter; cue_sound_test.py measures them.
        int peak = 0;
        for (std::size_t at = 0; at + 1 < s.size(); at += 2) {
            const auto v = static_cast<std::int16_t>(Le16(s, at));
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        EXPECT_GT(peak, 0) << "silent";
        EXPECT_LE(peak, 29204) << "louder than -1 dBFS";
    }
}

TEST(ShippedHelp, IsAsciiTextWithCrLfLineEndsOnly) {
    const std::vector<std::uint8_t> b = ReadAll(kData / "shucks!.hep");
    ASSERT_GT(b.size(), 500u);
    EXPECT_TRUE(b[b.size() - 2] == '\r' && b.back() == '\n') << "last line has no line end";
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] == '\r') {
            ASSERT_TRUE(i + 1 < b.size() && b[i + 1] == '\n') << "bare CR at byte " << i;
        } else if (b[i] == '\n') {
            ASSERT_TRUE(i > 0 && b[i - 1] == '\r') << "bare LF at byte " << i;
        } else {
            ASSERT_TRUE(b[i] >= 0x20 && b[i] < 0x7f) << "byte " << i << " is " << int{b[i]};
        }
    }
}

TEST(ShippedPictures, WindowBitmapsAreUncompressedAndSized) {
    struct Case {
        std::string_view name;
        std::int32_t width, height;
    };
    for (const Case& c : {Case{"aboutshu.bmp", 369, 423}, Case{"artifct.bmp", 450, 460}}) {
        SCOPED_TRACE(std::string(c.name));
        const std::vector<std::uint8_t> b = ReadAll(kData / c.name);
        ASSERT_GE(b.size(), 54u);
        ASSERT_TRUE(TagAt(b, 0, "BM"));
        EXPECT_GE(Le32(b, 14), 40u) << "info header";
        EXPECT_EQ(static_cast<std::int32_t>(Le32(b, 18)), c.width);
        // A negative height would be a top-down bitmap; both are fine.
        EXPECT_EQ(std::abs(static_cast<std::int32_t>(Le32(b, 22))), c.height);
        const std::uint32_t bpp = Le16(b, 28);
        EXPECT_TRUE(bpp == 24 || bpp == 8) << bpp;
        EXPECT_EQ(Le32(b, 30), 0u) << "BI_RGB";
        const std::size_t stride = (static_cast<std::size_t>(c.width) * bpp / 8 + 3) / 4 * 4;
        EXPECT_GE(b.size(), Le32(b, 10) + stride * c.height) << "pixel rows cut short";
    }
}

TEST(ShippedPictures, VictoryPictureIsA320By420PalettePng) {
    const std::vector<std::uint8_t> b = ReadAll(kAssets / "victory.png");
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    ASSERT_GE(b.size(), 33u);
    ASSERT_TRUE(std::equal(std::begin(signature), std::end(signature), b.begin()));
    ASSERT_TRUE(TagAt(b, 12, "IHDR"));
    EXPECT_EQ(Be32(b, 16), 320u);
    EXPECT_EQ(Be32(b, 20), 420u);
    EXPECT_EQ(b[24], 8) << "bit depth";
    EXPECT_EQ(b[25], 3) << "palette colour type";
}

}  // namespace
}  // namespace shucks
