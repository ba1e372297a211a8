// SPDX-License-Identifier: MIT
// Plays a wave file of the working directory to its end (the call blocks),
// through SDL's audio subsystem, loaded by Warm or at the first cue. Nothing is heard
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
    // hold the whole program for long. Only this much of a file is read and
    // converted. The longest cue we ship lasts 2.6 s.
    double maxSeconds = 7.5;
    // No cue blocks for longer than this, counted from the call: reading,
    // converting and a device that stalls included.
    double boundSeconds = 10.0;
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

    // Loads SDL and opens the device ahead of the first cue, so that the
    // first cue starts as soon as a later one. Costs a few tens of
    // milliseconds; call it once the program has shown its first window.
    void Warm();

  private:
    struct Device;
    CueOptions options_;
    std::unique_ptr<Device> device_;
};

}  // namespace shucks::sound
