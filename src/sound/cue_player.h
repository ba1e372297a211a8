// Plays a wave file of the working directory to its end (the call blocks),
// through SDL's audio subsystem. Nothing is heard and nothing is reported
// when there is no audio device or the file is missing or broken.
#pragma once

#include <string_view>

namespace shucks::sound {

class CuePlayer {
public:
    CuePlayer();
    ~CuePlayer();
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    // Returns when the sound has been played, or at once when it cannot be.
    void Play(std::string_view file);
};

}  // namespace shucks::sound
