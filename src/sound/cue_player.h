// Plays a wave file of the working directory to its end (the call blocks),
// through SDL's audio subsystem, loaded at the first cue. Nothing is heard
// and nothing is reported when SDL or an audio device is missing, or the
// file is missing or broken.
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
    // hold the whole program for minutes.
    double maxSeconds = 30.0;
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
