// SPDX-License-Identifier: MIT
// Cards, ranks, box roles and the shuffle: the plain facts of the deck that the
// rules, the window and the tools all share.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "random.h"

namespace shucks {

inline constexpr int kDeckSize = 52;
inline constexpr int kBoxCount = 16;
inline constexpr int kPileCount = 10;  // cardback(0..9); 9 is the empty place
inline constexpr int kSeedCount = 10000;

// Deck arrays indexed by deck position 0..52; position 0 is never dealt.
using DeckArray = std::array<std::int16_t, kDeckSize + 1>;

// Rank of card id 1..52: id mod 13, with 0 read as 13. Card 0 has rank 0.
constexpr std::int16_t RankOf(int id) {
    if (id <= 0) {
        return 0;
    }
    const int r = id % 13;
    return static_cast<std::int16_t>(r == 0 ? 13 : r);
}

// Suit of card id 1..52: 0 spades, 1 diamonds, 2 clubs, 3 hearts.
constexpr int SuitOf(int id) {
    return (id - 1) / 13;
}

inline constexpr std::int16_t kJack = 11;
inline constexpr std::int16_t kQueen = 12;
inline constexpr std::int16_t kKing = 13;

inline constexpr std::array<std::int16_t, 4> kKingBoxes{0, 3, 12, 15};
inline constexpr std::array<std::int16_t, 4> kQueenBoxes{1, 2, 13, 14};
inline constexpr std::array<std::int16_t, 4> kJackBoxes{4, 7, 8, 11};

// The boxes a face card of rank r may go into; empty for number cards.
constexpr std::optional<std::array<std::int16_t, 4>> RoleBoxes(int rank) {
    switch (rank) {
        case kKing:
            return kKingBoxes;
        case kQueen:
            return kQueenBoxes;
        case kJack:
            return kJackBoxes;
        default:
            return std::nullopt;
    }
}

constexpr bool BoxTakes(int box, int rank) {
    const auto boxes = RoleBoxes(rank);
    if (!boxes) {
        return true;
    }
    for (const auto b : *boxes) {
        if (b == box) {
            return true;
        }
    }
    return false;
}

// The seed of a shuffle: the fraction of the clock reading times 10 000.
int SeedFromClock(double secondsSinceMidnight);

// Fills positions 1..52 with cards 1..52 and shuffles them with exactly 52
// draws from `rng` (the game's shuffle; the caller has seeded `rng`).
// Position 0 is left as it is.
void ShuffleInto(DeckArray& deckCard, DeckArray& deckRank, UniformSource& rng);

// The dealing order (positions 1..52 of DeckCard) of seed s with the default
// generator, exactly as the game deals it.
std::array<std::int16_t, kDeckSize> DealForSeed(int seed);

// The 52 uniform numbers that make ShuffleInto produce `deal` (card ids in
// dealing order, a permutation of 1..52). Feeding these to a ScriptedSource
// replays that deal through the real shuffle.
std::array<double, kDeckSize> DrawsForDeal(const std::array<std::int16_t, kDeckSize>& deal);

// True when `deal` holds every card id 1..52 exactly once.
bool IsPermutation(const std::array<std::int16_t, kDeckSize>& deal);

}  // namespace shucks
