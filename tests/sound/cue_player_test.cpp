// SPDX-License-Identifier: MIT
// The cue player against SDL's disk audio driver: what it records, how long
// Play blocks, and what it does with files it cannot play.
#include "sound/cue_player.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <tuple>

#include "wave_support.h"

namespace shucks::testing {
namespace {

namespace fs = std::filesystem;
using sound::CueOptions;
using sound::CuePlayer;

// Recorded lengths may differ from the file's by a device buffer's edge
// effects of the resampler; a few milliseconds either way.
constexpr double kLengthSlack = 0.010;
// A blocking Play may return a hair before the last sample is written out.
constexpr double kBlockSlack = 0.015;

double SecondsOf(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class CuePlayerTest : public DiskAudioTest {};

// ---- Every common PCM layout is converted and played in full --------------------------------

class CueFormatTest : public DiskAudioTest,
                      public ::testing::WithParamInterface<std::tuple<int, int, int>> {};

TEST_P(CueFormatTest, PlaysTheWholeToneAndBlocksForItsLength) {
    Tone tone;
    std::tie(tone.bits, tone.channels, tone.rate) = GetParam();
    tone.seconds = 0.15;
    tone.leftHz = 441.0;
    tone.rightHz = 735.0;
    WriteCue("tone.wav", tone);

    double blocked = 0.0;
    {
        CuePlayer player(CueOptions{Cues()});
        blocked = SecondsOf([&] { player.Play("tone.wav"); });
    }
    EXPECT_GE(blocked, tone.seconds - kBlockSlack);

    const auto sounds = SoundsIn(Recording());
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NEAR(sounds[0].Seconds(), tone.seconds, kLengthSlack);
    EXPECT_NEAR(sounds[0].leftHz, tone.leftHz, tone.leftHz * 0.05);
    const double right = tone.channels == 2 ? tone.rightHz : tone.leftHz;
    EXPECT_NEAR(sounds[0].rightHz, right, right * 0.05);
}

INSTANTIATE_TEST_SUITE_P(BitsChannelsRates, CueFormatTest,
                         ::testing::Combine(::testing::Values(8, 16), ::testing::Values(1, 2),
                                            ::testing::Values(11025, 22050, 44100)),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "bit_" +
                                    std::to_string(std::get<1>(info.param)) + "ch_" +
                                    std::to_string(std::get<2>(info.param));
                         });

// ---- Cues in a row --------------------------------------------------------------------------

TEST_F(CuePlayerTest, CuesInARowAreRecordedOneAfterTheOtherWithoutOverlap) {
    WriteCue("long.wav", Tone{.rate = 22050, .seconds = 0.25, .leftHz = 300});
    WriteCue("short.wav", Tone{.rate = 11025, .bits = 8, .seconds = 0.08, .leftHz = 900});
    {
        CuePlayer player(CueOptions{Cues()});
        player.Play("short.wav");
        player.Play("long.wav");
        player.Play("short.wav");
    }
    const auto sounds = SoundsIn(Recording());
    ASSERT_EQ(sounds.size(), 3u);
    const double lengths[] = {0.08, 0.25, 0.08};
    const double tones[] = {900, 300, 900};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(sounds[i].Seconds(), lengths[i], kLengthSlack) << "cue " << i;
        EXPECT_NEAR(sounds[i].leftHz, tones[i], tones[i] * 0.05) << "cue " << i;
    }
}

// Start hands the cue over and returns while it plays; Wait returns at its
// end, as Play would. A cue let go without Wait is waited for then, and the
// next one follows it.
TEST_F(CuePlayerTest, StartReturnsAsTheCuePlaysAndWaitAtItsEnd) {
    const double seconds = 0.3;
    WriteCue("long.wav", Tone{.seconds = seconds, .leftHz = 300});
    WriteCue("short.wav", Tone{.seconds = 0.08, .leftHz = 900});
    double started = 0.0;
    double ended = 0.0;
    {
        CuePlayer player(CueOptions{Cues()});
        ended = SecondsOf([&] {
            CuePlayer::Playing playing;
            started = SecondsOf([&] { playing = player.Start("long.wav"); });
            playing.Wait();
        });
        { const CuePlayer::Playing dropped = player.Start("short.wav"); }
        player.Play("long.wav");
    }
    EXPECT_LT(started, seconds / 2);
    EXPECT_GE(ended, seconds - kBlockSlack);

    const auto sounds = SoundsIn(Recording());
    ASSERT_EQ(sounds.size(), 3u);
    const double lengths[] = {seconds, 0.08, seconds};
    const double tones[] = {300, 900, 300};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(sounds[i].Seconds(), lengths[i], kLengthSlack) << "cue " << i;
        EXPECT_NEAR(sounds[i].leftHz, tones[i], tones[i] * 0.05) << "cue " << i;
    }
}

// The disk driver starts its file afresh at every open: its device is never
// let go when idle, and one recording holds every cue of the player's life,
// the ones asked for ahead (Expect, a Hold) included.
TEST_F(CuePlayerTest, IdleTimeDoesNotStartTheDiskRecordingAfresh) {
    WriteCue("low.wav", Tone{.seconds = 0.1, .leftHz = 300});
    WriteCue("high.wav", Tone{.seconds = 0.1, .leftHz = 900});
    {
        CuePlayer player(CueOptions{Cues()});
        player.Warm();
        player.Play("low.wav");
        player.Expect();
        // Past the second a device is kept after the last ask or cue.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        {
            const CuePlayer::Hold hold = player.HoldOpen();
            player.Play("high.wav");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        player.Play("low.wav");
    }
    const auto sounds = SoundsIn(Recording());
    ASSERT_EQ(sounds.size(), 3u);
    const double tones[] = {300, 900, 300};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(sounds[i].Seconds(), 0.1, kLengthSlack) << "cue " << i;
        EXPECT_NEAR(sounds[i].leftHz, tones[i], tones[i] * 0.05) << "cue " << i;
    }
}

TEST_F(CuePlayerTest, NameDifferingOnlyInCaseFindsTheFile) {
    WriteCue("WOOW1.WAV", Tone{.seconds = 0.1});
    {
        CuePlayer player(CueOptions{Cues()});
        player.Play("Woow1.wav");
    }
    const auto sounds = SoundsIn(Recording());
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NEAR(sounds[0].Seconds(), 0.1, kLengthSlack);
}

TEST_F(CuePlayerTest, LongFileIsCutAtTheCap) {
    WriteCue("long.wav", Tone{.seconds = 0.6});
    double blocked = 0.0;
    {
        CuePlayer player(CueOptions{Cues(), 0.2});
        blocked = SecondsOf([&] { player.Play("long.wav"); });
    }
    EXPECT_GE(blocked, 0.2 - kBlockSlack);
    const auto sounds = SoundsIn(Recording());
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NEAR(sounds[0].Seconds(), 0.2, kLengthSlack);
}

// ---- Files that cannot be played ------------------------------------------------------------

struct BrokenCue {
    const char* label;
    std::function<void(const fs::path& dir)> make;  // creates "bad.wav" (or not)
};

void PrintTo(const BrokenCue& cue, std::ostream* os) {
    *os << cue.label;
}

class BrokenCueTest : public DiskAudioTest, public ::testing::WithParamInterface<BrokenCue> {};

// Nothing of the broken file is heard, and the player still plays the next
// cue: recorded is the good cue alone.
TEST_P(BrokenCueTest, PlaysNothingAndTheNextCueStillPlays) {
    GetParam().make(Cues());
    WriteCue("good.wav", Tone{.seconds = 0.12, .leftHz = 500});
    {
        CuePlayer player(CueOptions{Cues()});
        player.Play("bad.wav");
        player.Play("good.wav");
    }
    const auto sounds = SoundsIn(Recording());
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NEAR(sounds[0].Seconds(), 0.12, kLengthSlack);
    EXPECT_NEAR(sounds[0].leftHz, 500, 25);
}

const Tone kSecond{.rate = 22050, .seconds = 1.0};

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenCueTest,
    ::testing::Values(
        BrokenCue{"Missing", [](const fs::path&) {}},
        BrokenCue{"Empty", [](const fs::path& d) { WriteFile(d / "bad.wav", ""); }},
        BrokenCue{"Garbage",
                  [](const fs::path& d) {
                      std::mt19937 gen(7);
                      std::string junk(4000, '\0');
                      for (char& c : junk) {
                          c = static_cast<char>(gen());
                      }
                      WriteFile(d / "bad.wav", junk);
                  }},
        BrokenCue{"PlainText",
                  [](const fs::path& d) { WriteFile(d / "bad.wav", "not a sound at all\n"); }},
        BrokenCue{
            "HeaderOnly",
            [](const fs::path& d) { WriteFile(d / "bad.wav", WaveBytes(kSecond).substr(0, 44)); }},
        // The data chunk promises a second of sound and holds a tenth of it.
        BrokenCue{"Truncated",
                  [](const fs::path& d) {
                      const std::string full = WaveBytes(kSecond);
                      WriteFile(d / "bad.wav", full.substr(0, 44 + 4410));
                  }},
        BrokenCue{
            "CutInsideTheHeader",
            [](const fs::path& d) { WriteFile(d / "bad.wav", WaveBytes(kSecond).substr(0, 30)); }},
        BrokenCue{
            "NoSamples",
            [](const fs::path& d) { WriteFile(d / "bad.wav", WaveHeader(1, 22050, 1, 16, 0)); }},
        BrokenCue{"UnknownEncoding",
                  [](const fs::path& d) {
                      std::string wave = WaveHeader(0x55, 22050, 1, 16, 4000);
                      wave += std::string(4000, '\x40');
                      WriteFile(d / "bad.wav", wave);
                  }},
        BrokenCue{"Directory", [](const fs::path& d) { fs::create_directory(d / "bad.wav"); }},
        BrokenCue{"LinkOutside",
                  [](const fs::path& d) {
                      WriteFile(d.parent_path() / "outside.wav", WaveBytes(kSecond));
                      fs::create_symlink(d.parent_path() / "outside.wav", d / "bad.wav");
                  }},
        // 2 000 bytes at 1 Hz, which would block for half an hour.
        BrokenCue{"OneHertz",
                  [](const fs::path& d) {
                      WriteFile(d / "bad.wav",
                                WaveHeader(1, 1, 1, 8, 2000) + std::string(2000, '\x7f'));
                  }},
        BrokenCue{
            "Fifo",
            [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "bad.wav").c_str(), 0600), 0); }}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- No audio device ------------------------------------------------------------------------

TEST_F(CuePlayerTest, WithoutADeviceNothingIsOpenedAndALaterDeviceIsUsed) {
    WriteCue("cue.wav", Tone{.seconds = 0.1});
    {
        CuePlayer player(CueOptions{Cues()});
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        player.Play("cue.wav");
        EXPECT_FALSE(fs::exists(Recording()));

        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        player.Play("cue.wav");
    }
    const auto sounds = SoundsIn(Recording());
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_NEAR(sounds[0].Seconds(), 0.1, kLengthSlack);
}

// What a player prints on standard error over three cues, in a child process
// so that the audio driver chosen and SDL's state stay there.
std::string ErrorOutputOfThreeCues(const fs::path& dir, const std::string& library,
                                   const std::vector<std::pair<const char*, std::string>>& env) {
    const fs::path log = dir / "stderr.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ::dup2(fd, 2) < 0) {
            ::_exit(3);
        }
        for (const auto& [name, value] : env) {
            ::setenv(name, value.c_str(), 1);
        }
        {
            CueOptions options{dir};
            options.library = library;
            CuePlayer player(options);
            for (int i = 0; i < 3; ++i) {
                player.Play("cue.wav");
            }
        }
        ::_exit(0);
    }
    int status = -1;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::ifstream in(log);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Without a sound device, one line says so, whatever the audio library would
// print for each failed open; with sound, the player says nothing.
TEST_F(CuePlayerTest, SoundUnavailableIsSaidOnceAndNothingMore) {
    WriteCue("cue.wav", Tone{.seconds = 0.05});
    // ALSA's default device made to name one that exists nowhere, so that the
    // library reports its failure on any machine, sound card or not.
    const fs::path alsaConf = Cues().parent_path() / "asound.conf";
    WriteFile(alsaConf, "pcm.!default { type plug slave.pcm \"shucks_no_such_device\" }\n");
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, std::string>> env;
        std::string library;
        const char* reason;  // nullptr: sound plays, nothing is said
    };
    const std::string sdl = CueOptions{}.library;
    const Row rows[] = {
        {"ALSA without a device",
         {{"SDL_AUDIODRIVER", "alsa"}, {"ALSA_CONFIG_PATH", alsaConf.string()}},
         sdl,
         "ALSA"},
        {"no such audio driver", {{"SDL_AUDIODRIVER", "shucks-no-such-driver"}}, sdl, "driver"},
        {"no SDL", {}, "libshucks-no-such-sdl.so.0", "libshucks-no-such-sdl.so.0"},
        {"a device", {}, sdl, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string said = ErrorOutputOfThreeCues(Cues(), row.library, row.env);
        if (row.reason == nullptr) {
            // SDL's disk driver announces itself; the player adds nothing.
            EXPECT_EQ(said.find("sound is unavailable"), std::string::npos) << said;
            EXPECT_EQ(SoundsIn(Recording()).size(), 3u);
            continue;
        }
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_NE(said.find("sound is unavailable"), std::string::npos) << said;
        EXPECT_NE(said.find(row.reason), std::string::npos) << said;
    }
}

TEST_F(CuePlayerTest, WithoutTheLibraryEveryCueIsSilent) {
    WriteCue("cue.wav", Tone{.seconds = 0.1});
    CueOptions options{Cues()};
    options.library = "libshucks-no-such-sdl.so.0";
    {
        CuePlayer player(options);
        player.Play("cue.wav");
        player.Play("cue.wav");
    }
    EXPECT_FALSE(fs::exists(Recording()));
}

}  // namespace
}  // namespace shucks::testing
