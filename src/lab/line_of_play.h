// SPDX-License-Identifier: MIT
// Turns steps between kinds of boxes into moves on real boxes, in the
// notation that the replay reads ("box 5", "discard 12").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "game/deck.h"
#include "lab/model.h"

namespace shucks::lab {

// One move line per placement or dropped card. The steps must follow the
// rules from the start of the deal; otherwise nullopt.
std::optional<std::vector<std::string>> MovesForLine(
    const std::array<std::int16_t, kDeckSize>& cards, const std::vector<Step>& line);

}  // namespace shucks::lab
