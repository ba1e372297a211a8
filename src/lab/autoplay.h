// SPDX-License-Identifier: MIT
// A simple automatic player, for comparison with perfect play: number cards
// go to the centre while it has room, else to the role box whose face card
// comes last; removals take cards out of role boxes first.
#pragma once

#include <vector>

#include "lab/model.h"

namespace shucks::lab {

struct AutoGame {
    bool won = false;
    std::vector<Step> line;  // every step it took, up to the end of the game
};

AutoGame PlayAutomatically(const RankDeal& deal);

}  // namespace shucks::lab
