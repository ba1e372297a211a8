// SPDX-License-Identifier: MIT
#include "sound_switch.h"

#include "host.h"

namespace shucks {

// Holds the shared sound switch and forwards cues only while it is 1.
std::int16_t SoundOn = 0;

void PlayCue(Host& host, std::string_view file) {
    if (SoundOn == 1) {
        host.PlayCue(file);
    }
}

}  // namespace shucks
