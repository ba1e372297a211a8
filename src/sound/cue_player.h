// Plays a wave file of the working directory to its end (the call blocks),
// through SDL's audio subsystem. Nothing is heard and nothing is reported
// when there is no audio device or the file is missing or broken.
#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

namespace shucks::sound {

struct CueOptions {
    // Where cue files are looked up; empty means the working directory.
    std::filesystem::path dir;
    // A cue longer than this is cut off here, so that one odd file cannot
    // hold the whole program for minutes.
    double maxSeconds = 30.0;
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
