// SPDX-License-Identifier: MIT
// The facts that must hold between any two steps of a game, checked from the
// outside: call CheckInvariants after every command or drop.
#pragma once

#include <string>
#include <vector>

#include "game/game.h"

namespace shucks::test {

// Everything a step may change, copied out of a game.
struct GameSnapshot {
    GameState state;
    TableControls controls;
    bool ended = false;
};
GameSnapshot TakeSnapshot(const Game& game);
// One line per item that differs between two snapshots; empty when equal.
std::vector<std::string> Differences(const GameSnapshot& before, const GameSnapshot& after);

// One line per violated fact; empty when the game is sound.
std::vector<std::string> CheckInvariants(const Game& game);

// The same list joined into one text, for a failure message.
std::string JoinViolations(const std::vector<std::string>& violations);

}  // namespace shucks::test
