// Feeds arbitrary bytes to the cue player as a wave file of its folder. With
// no audio driver chosen it uses SDL's dummy one, which takes the samples at
// the real rate: cues are cut short so that a valid wave costs milliseconds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "sound/cue_player.h"

namespace {

constexpr const char* kName = "cue.wav";
std::unique_ptr<shucks::sound::CuePlayer> player;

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
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream out(kName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", kName);
            std::abort();
        }
    }
    player->Play(kName);
    return 0;
}
