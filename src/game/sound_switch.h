// SPDX-License-Identifier: MIT
// The one switch every window consults before it plays a cue.
#pragma once

#include <cstdint>
#include <string_view>

namespace shucks {

class Host;

// 1 = play sound cues. Set to 1 at start-up, changed only by the Sound menu.
extern std::int16_t SoundOn;

// Plays `file` through `host` when SoundOn is exactly 1; otherwise the host
// is not called at all.
void PlayCue(Host& host, std::string_view file);

}  // namespace shucks
