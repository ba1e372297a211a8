// SPDX-License-Identifier: MIT
// Plays a cue on a device just opened and then once more on the same
// device, with the cue player alone: the start of a stream can so be heard
// and timed many times a minute, where the whole game gives one first cue
// per start.
//
// Usage: open-cue DATA_DIR OPENS CUE
// Prints "first SECONDS" and "later SECONDS", on the monotonic clock, just
// before each cue is asked for.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "sound/cue_player.h"

namespace {

void Say(const char* what) {
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    std::printf("%s %.6f\n", what, now);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: open-cue DATA_DIR OPENS CUE\n");
        return 1;
    }
    // As the game does, before any thread starts.
    shucks::sound::AskPipeWireForShortCycles();
    shucks::sound::CueOptions options;
    options.dir = argv[1];
    const int opens = std::atoi(argv[2]);
    for (int i = 0; i < opens; ++i) {
        // A player of its own each time: its device, and SDL's audio with it,
        // are opened afresh and shut when it goes.
        shucks::sound::CuePlayer player(options);
        player.Warm();
        // As a press does; the cue follows a drag's length later, with the
        // device's first callback long since made.
        player.Expect();
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Say("first");
        player.Play(argv[3]);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Say("later");
        player.Play(argv[3]);
    }
    return 0;
}
