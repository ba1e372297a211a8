// SPDX-License-Identifier: MIT
// Shared pieces of the engine's tests: a fixture that owns a table on a
// chosen deck, and checks that fail at the line that called them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "fake_host.h"
#include "game/cues.h"
#include "game/game.h"
#include "game/sound_switch.h"
#include "invariants.h"
#include "table.h"

namespace shucks::test {

inline constexpr std::string_view kAlert = "Moron ALERT Box";
// More steps than any game can take (52 placements, at most 40 removal drops):
// a loop that runs past it has found a game that never ends.
inline constexpr int kStepLimit = 200;

inline constexpr std::string_view kAgain = "\r\nCan you stand another thrashing";

#define EXPECT_SOUND(game)                                                               \
    do {                                                                                 \
        const auto violations_ = ::shucks::test::CheckInvariants(game);                  \
        EXPECT_TRUE(violations_.empty()) << ::shucks::test::JoinViolations(violations_); \
    } while (false)

#define EXPECT_UNCHANGED(before, game)                                               \
    do {                                                                             \
        const auto changes_ =                                                        \
            ::shucks::test::Differences(before, ::shucks::test::TakeSnapshot(game)); \
        EXPECT_TRUE(changes_.empty()) << ::shucks::test::JoinViolations(changes_);   \
    } while (false)

// A board layout: the rank each box is to hold, box 0 to 15.
using Layout = std::array<int, kBoxCount>;

// The twelve face cards in their boxes around a centre of four number cards.
inline Layout FacesAround(int c5, int c6, int c9, int c10) {
    return {kKing, kQueen, kQueen, kKing,  //
            kJack, c5,     c6,     kJack,  //
            kJack, c9,     c10,    kJack,  //
            kKing, kQueen, kQueen, kKing};
}

// Its helpers are public so that tables of cases can drive it.
class TableTest : public ::testing::Test {
  public:
    void SetUp() override { SoundOn = 1; }

    void TearDown() override {
        if (table_) {
            EXPECT_EQ(table_->host.UnscriptedQuestions(), 0u) << "a Yes/No question had no answer";
            EXPECT_EQ(table_->host.CallsAfterEnd(), 0u) << "the engine ran on after the end";
        }
        SoundOn = 1;
    }

    // Start-up and New Game on `deal`; the first card is in hand.
    ScriptedTable& Start(const Deal& deal) {
        table_ = std::make_unique<ScriptedTable>(deal);
        table_->Begin();
        return *table_;
    }

    // Deals `before` ranks into the given boxes, in order, then the ranks in
    // `after` follow in the deck. Events of the setup are dropped.
    ScriptedTable& StartPlaced(const std::vector<int>& ranks, const std::vector<int>& boxes) {
        Start(DealOfRanks(ranks));
        for (const int b : boxes) {
            game().DropOnBox(b, DragSource::deck());
        }
        host().ClearEvents();
        return *table_;
    }

    // Fills the board with `layout` (card i of the deal goes into box i); the
    // next cards of the deal have the ranks in `next`.
    ScriptedTable& StartBoard(const Layout& layout, const std::vector<int>& next = {}) {
        std::vector<int> ranks(layout.begin(), layout.end());
        ranks.insert(ranks.end(), next.begin(), next.end());
        std::vector<int> boxes(kBoxCount);
        for (int b = 0; b < kBoxCount; ++b) {
            boxes[b] = b;
        }
        return StartPlaced(ranks, boxes);
    }

    Game& game() { return table_->game; }
    FakeHost& host() { return table_->host; }
    const GameState& state() { return table_->game.State(); }
    const TableControls& controls() { return table_->game.Controls(); }

    void Place(int box) { game().DropOnBox(box, DragSource::deck()); }
    void Discard(int box) { game().DropOnDiscard(DragSource::boxAt(box)); }
    Picture CardAt(int position) { return Picture::card(state().DeckCard[position]); }

    std::unique_ptr<ScriptedTable> table_;
};

}  // namespace shucks::test
