// SPDX-License-Identifier: MIT
// Games on chosen decks: a deal built from card ranks, a table whose every
// shuffle produces the deals it was given, and a simple player that makes one
// sensible move at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fake_host.h"
#include "game/game.h"

namespace shucks::test {

// Card ids in dealing order.
using Deal = std::array<std::int16_t, kDeckSize>;

// The card of rank `rank` (1..13) in suit `suit` (0..3).
constexpr std::int16_t CardOf(int rank, int suit) {
    return static_cast<std::int16_t>(suit * 13 + rank);
}

// A deal that starts with the given card ids; the remaining cards follow in
// ascending id order. Throws std::invalid_argument on a repeated or bad id.
Deal DealStartingWith(const std::vector<std::int16_t>& ids);
// A deal that starts with cards of the given ranks (each rank takes the suits
// in turn); the remaining cards follow in ascending id order. Throws
// std::invalid_argument when a rank is asked for more than four times.
Deal DealOfRanks(const std::vector<int>& ranks);

// Counts the draws and seeds that pass through to another source.
class CountingSource final : public UniformSource {
  public:
    explicit CountingSource(UniformSource& inner) : inner_(inner) {}
    void Seed(std::uint32_t seed) override;
    double Next() override;
    std::size_t Draws() const { return draws_; }
    const std::vector<std::uint32_t>& Seeds() const { return seeds_; }

  private:
    UniformSource& inner_;
    std::size_t draws_ = 0;
    std::vector<std::uint32_t> seeds_;
};

// A game whose shuffles produce the queued deals, first to last; once they
// are used up every further shuffle gives one fixed, valid deal. Nothing runs
// until the test calls it.
class ScriptedTable {
  public:
    explicit ScriptedTable(const Deal& first);
    ScriptedTable(const ScriptedTable&) = delete;
    ScriptedTable& operator=(const ScriptedTable&) = delete;

    // The deal of the shuffle after the ones already queued.
    void QueueDeal(const Deal& deal);
    // Start-up and "New Game", then forgets their events: the first card of
    // the first deal is in hand.
    void Begin();

    FakeHost host;
    ScriptedSource rng;
    FixedClock clock;
    Game game;
};

// A deal the simple player (AutoStep) wins: the twelve face cards first, then
// ten rounds of four number cards that clear the centre completely, so the
// game is won when the last removal phase ends.
Deal WinningDeal();
// A deal the simple player wins with a box still free: the last card is a
// King that takes the one corner left empty for it.
Deal WinningDealEndingOnAKing();

// Board boxes in the order the simple player tries them for a number card:
// the centre first, so that the role boxes stay free for the face cards.
inline constexpr std::array<int, kBoxCount> kNumberCardOrder{5, 6, 9, 10, 1, 2, 13, 14,
                                                             4, 7, 8, 11, 0, 3, 12, 15};

// The plain strategy's choices, or -1 when it has none: the box the card in
// hand goes into (a face card the first free box of its kind, a number card
// the first free one in kNumberCardOrder), and the box it drags to the
// discard pile (a partner of the pending card, else a ten, else the first
// card that has a partner).
int PlacementChoice(const Game& game);
int RemovalChoice(const Game& game);

// One move of a plain strategy: the card in hand goes into the first free box
// it may take (number cards in kNumberCardOrder); in the removal phase a ten
// goes first, then the first card that has a partner, then that partner.
// Returns false when there is nothing it can do (game ended, or paused while
// dealing, or no legal move).
bool AutoStep(Game& game);

}  // namespace shucks::test
