// SPDX-License-Identifier: MIT
// Plays a wave file of the working directory to its end (the call blocks),
// through SDL's audio subsystem, loaded at the first cue. Nothing is heard
// when SDL or an audio device is missing, or the file is missing, broken or
// of a format no cue has (see wave_check.h); a missing SDL or device is said
// once on standard error, a bad file never.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace shucks::sound {

struct CueOptions {
    // Where cue files are looked up; empty means the working directory.
    std::filesystem::path dir;
    // A cue longer than this is cut off here, so that one odd file cannot
    // hold the whole program for long: with the time granted to a device
    // that stalls, no cue blocks for more than 10 s. The longest cue we ship
    // lasts 2.6 s.
    double maxSeconds = 7.5;
    // The shared library SDL is loaded from.
    std::string library = "libSDL2-2.0.so.0";
};

class CuePlayer {
  public:
    CuePlayer();
    explicit CuePlayer(CueOptions options);
    ~CuePlayer();
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    // Returns when the sound has been played, or at once when it cannot be.
    void Play(std::string_view file);

  private:
    struct Device;
    CueOptions options_;
    std::unique_ptr<Device> device_;
};

}  // namespace shucks::sound
