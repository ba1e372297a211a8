// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to our own check of a wave file, then to the cue
// player as a wave file of its folder. A file the check passes must be one a
// cue can be, and so must its shortened copy; which refusals were reached is
// printed when the run ends. With no audio driver chosen the player uses
// SDL's dummy one, which takes the samples at the real rate: cues are cut
// short so that a valid wave costs milliseconds.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

#include "sound/cue_player.h"
#include "sound/wave_check.h"

namespace {

using shucks::sound::WaveFault;

constexpr const char* kName = "cue.wav";
std::unique_ptr<shucks::sound::CuePlayer> player;
std::array<bool, shucks::sound::kWaveFaultCount> reached{};

void Fail(const char* what) {
    std::fprintf(stderr, "accepted wave breaks a rule: %s\n", what);
    std::abort();
}

void Report() {
    int count = 0;
    for (const bool r : reached) {
        count += r ? 1 : 0;
    }
    std::fprintf(stderr, "wave check outcomes reached: %d of %d;", count,
                 shucks::sound::kWaveFaultCount);
    for (int i = 0; i < shucks::sound::kWaveFaultCount; ++i) {
        if (!reached[static_cast<std::size_t>(i)]) {
            std::fprintf(stderr, " missing \"%s\"",
                         shucks::sound::WaveFaultName(static_cast<WaveFault>(i)));
        }
    }
    std::fprintf(stderr, "\n");
}

void CheckAccepted(std::string_view bytes, const shucks::sound::WaveLayout& w) {
    if (w.rate < shucks::sound::kMinCueRate || w.rate > shucks::sound::kMaxCueRate) {
        Fail("sample rate");
    }
    if (w.channels == 0 || w.channels > shucks::sound::kMaxCueChannels) {
        Fail("channels");
    }
    if (w.blockAlign == 0 || w.framesPerBlock == 0 || w.dataBytes < w.blockAlign) {
        Fail("blocks");
    }
    if (w.dataAt > bytes.size() || w.dataBytes > bytes.size() - w.dataAt) {
        Fail("data beyond the file");
    }
    const std::string cut = shucks::sound::CutWave(bytes, w, 0.01);
    const shucks::sound::WaveCheck again = shucks::sound::CheckWave(cut);
    if (again.fault != WaveFault::None || again.layout.dataBytes > w.dataBytes ||
        again.layout.rate != w.rate || again.layout.encoding != w.encoding) {
        Fail("its shortened copy");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    char dir[] = "/tmp/shucks-wave-fuzz-XXXXXX";
    if (::mkdtemp(dir) == nullptr || ::chdir(dir) != 0) {
        std::perror("scratch folder");
        std::abort();
    }
    player = std::make_unique<shucks::sound::CuePlayer>(
        shucks::sound::CueOptions{.dir = {}, .maxSeconds = 0.005});
    std::atexit(Report);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const shucks::sound::WaveCheck check = shucks::sound::CheckWave(bytes);
    reached[static_cast<std::size_t>(check.fault)] = true;
    if (check.fault != WaveFault::None) {
        return 0;  // the player refuses it as well, before SDL
    }
    CheckAccepted(bytes, check.layout);
    {
        std::ofstream out(kName, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(size));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", kName);
            std::abort();
        }
    }
    player->Play(kName);
    return 0;
}
