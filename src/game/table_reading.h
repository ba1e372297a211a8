// SPDX-License-Identifier: MIT
// The table put into words: what each control shows, as a screen reader
// should say it. Read from the game's state and controls, so that the words
// always match the pictures.
#pragma once

#include <array>
#include <string>

#include "deck.h"

namespace shucks {

class Game;

struct TableReading {
    // The bare table: whether a game runs, is paused, and its phase.
    std::string table;
    // What the player can do now.
    std::string tableHint;
    std::array<std::string, kBoxCount> boxes;
    // The first card of a pending pair: its box, taken off the board for
    // the moment, and the discard pile that shows it.
    std::array<bool, kBoxCount> boxPending{};
    std::string dealt;
    // The dealt card cannot be dragged while the game stands still.
    bool dealtLocked = false;
    std::string pile;
    std::string discard;
    bool discardPending = false;
    // The Sound menu's setting in force: On, or Off.
    bool soundOn = true;

    friend bool operator==(const TableReading&, const TableReading&) = default;
};

// "Ace of Spades", "7 of Clubs", "King of Hearts"; card id 1 to 52.
std::string CardName(int id);

TableReading ReadTable(const Game& game);

}  // namespace shucks
