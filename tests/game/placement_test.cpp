// SPDX-License-Identifier: MIT
// Dealing, the placement rules, their refusals and the deck pile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace shucks::test {
namespace {

// Drops cards on boxes, on the table and on the discard pile, and checks what the game accepts,
// what it refuses and what it shows next. The refusals run from one table of cases: the board is
// set up, a snapshot is taken, one drop is made, and then the events must match while the snapshot
// stays the same. The accepted moves are played from short rigged deals, where a good placement is
// silent and deals the next card in the same call. A full game played by AutoStep checks the
// picture of the deck pile.
constexpr std::string_view kKingRule =
    "Checking the rules you would find that Kings can only go in the corners";
constexpr std::string_view kQueenRule =
    "Checking the rules you would find that Queens go in the middle blocks on the top or bottom";
constexpr std::string_view kJackRule =
    "Checking the rules you would find that Jacks can only go in the middle on the sides";
// A refusal plays its cue before its message, so these come in pairs, and a drop that breaks two
// rules lists both pairs.
const HostEvent kOccupiedCue = ev::Cue("copwhisl.wav");
const HostEvent kOccupied = ev::Message("That space is occupied!", kAlert, msg::Question);
const HostEvent kRuleCue = ev::Cue("obnowhs.wav");

// Tells which drop call the test makes; the box number counts for Box alone.
enum class Target { Box, Table, Discard };

// There is one rank more than there are boxes: the extra one is the card in hand, which the test
// tries to drop.
struct Refusal {
    std::string name;
    std::vector<int> ranks;  // placed cards, then the card in hand
    std::vector<int> boxes;  // where the placed cards went
    Target target;
    int box;
    std::vector<HostEvent> events;
};

void PrintTo(const Refusal& c, std::ostream* out) {
    *out << c.name;
}

class PlacementRefusal : public TableTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PlacementRefusal, ShowsItsMessageAndChangesNothing) {
    const Refusal& c = GetParam();
    StartPlaced(c.ranks, c.boxes);
    // Taken after the setup, so the comparison covers the refused drop alone.
    const auto before = TakeSnapshot(game());
    switch (c.target) {
        case Target::Box:
            Place(c.box);
            break;
        case Target::Table:
            game().DropOnTable(DragSource::deck());
            break;
        case Target::Discard:
            game().DropOnDiscard(DragSource::deck());
            break;
    }
    // The whole log is compared, so an event left over from the setup would fail here as well.
    EXPECT_EQ(host().TakeEvents(), c.events);
    EXPECT_UNCHANGED(before, game());
    EXPECT_SOUND(game());
}

// The occupied check comes first and does not stop the rule check. A King dropped on taken box 4
// gets both messages, as it is no corner, while on taken corner 12 he breaks no rule and gets one.
// Number cards have no rule of their own, so an occupied box is the one thing that can refuse
// them.
INSTANTIATE_TEST_SUITE_P(
    Placement, PlacementRefusal,
    ::testing::Values(
        Refusal{"NumberOnOccupiedBox", {1, 2}, {5}, Target::Box, 5, {kOccupiedCue, kOccupied}},
        Refusal{"NumberOnOccupiedCorner", {13, 2}, {0}, Target::Box, 0, {kOccupiedCue, kOccupied}},
        Refusal{"KingInTheCentre",
                {13},
                {},
                Target::Box,
                5,
                {kRuleCue, ev::Message(kKingRule, kAlert, msg::Question)}},
        Refusal{"KingInAJackBox",
                {13},
                {},
                Target::Box,
                7,
                {kRuleCue, ev::Message(kKingRule, kAlert, msg::Question)}},
        Refusal{"QueenInACorner",
                {12},
                {},
                Target::Box,
                15,
                {kRuleCue, ev::Message(kQueenRule, kAlert, msg::Question)}},
        Refusal{"QueenInAJackBox",
                {12},
                {},
                Target::Box,
                4,
                {kRuleCue, ev::Message(kQueenRule, kAlert, msg::Question)}},
        Refusal{"JackInAQueenBox",
                {11},
                {},
                Target::Box,
                1,
                {kRuleCue, ev::Message(kJackRule, kAlert, msg::Question)}},
        Refusal{"JackInTheCentre",
                {11},
                {},
                Target::Box,
                10,
                {kRuleCue, ev::Message(kJackRule, kAlert, msg::Question)}},
        Refusal{"KingOnAnOccupiedSideBoxGetsBothMessages",
                {3, 13},
                {4},
                Target::Box,
                4,
                {kOccupiedCue, kOccupied, kRuleCue, ev::Message(kKingRule, kAlert, msg::Question)}},
        Refusal{"KingOnAnOccupiedCornerGetsOnlyOccupied",
                {3, 13},
                {12},
                Target::Box,
                12,
                {kOccupiedCue, kOccupied}},
        Refusal{
            "QueenOnAnOccupiedCentreBoxGetsBothMessages",
            {3, 12},
            {9},
            Target::Box,
            9,
            {kOccupiedCue, kOccupied, kRuleCue, ev::Message(kQueenRule, kAlert, msg::Question)}},
        Refusal{"JackOnAnOccupiedJackBoxGetsOnlyOccupied",
                {3, 11},
                {11},
                Target::Box,
                11,
                {kOccupiedCue, kOccupied}},
        Refusal{
            "DropOnTheTable",
            {4},
            {},
            Target::Table,
            0,
            {ev::Cue("siren.wav"), ev::Message("Cards must go in a box!", kAlert, msg::Question)}},
        Refusal{
            "DropOnTheDiscardPile",
            {4},
            {},
            Target::Discard,
            0,
            {kRuleCue, ev::Message("Dragging the card might help!", kAlert, msg::Exclamation)}}),
    [](const auto& info) { return info.param.name; });

using Placement = TableTest;

TEST_F(Placement, FirstDealOfAGame) {
    Start(DealOfRanks({7}));
    EXPECT_EQ(state().DealCount, 1);
    EXPECT_EQ(state().CardInHand, 1);
    // DealReady is 0 while a card is in hand.
    EXPECT_EQ(state().DealReady, 0);
    EXPECT_EQ(state().GameInProgress, 1);
    EXPECT_TRUE(controls().Deck.shown);
    EXPECT_EQ(controls().Deck.picture, Picture::card(CardOf(7, 0)));
    EXPECT_TRUE(controls().cardback[0].shown);
    EXPECT_TRUE(game().CanDrag(DragSource::deck()));
    EXPECT_SOUND(game());
}

TEST_F(Placement, NumberCardsGoIntoAnyFreeBox) {
    for (int box = 0; box < kBoxCount; ++box) {
        // The lowest, a middle and the highest number rank stand for the rest.
        for (const int rank : {1, 5, 10}) {
            // A fresh game for each pair keeps the box free; the 2 is there to be dealt next.
            Start(DealOfRanks({rank, 2}));
            const Picture card = CardAt(1);
            Place(box);
            EXPECT_TRUE(host().Events().empty()) << "box " << box << " rank " << rank;
            EXPECT_EQ(state().BoxRank[box], rank);
            EXPECT_EQ(controls().BoardLoc[box].picture, card);
            EXPECT_EQ(state().DealCount, 2) << "the next card is dealt at once";
            EXPECT_EQ(controls().Deck.picture, CardAt(2));
            EXPECT_SOUND(game());
        }
    }
}

TEST_F(Placement, FaceCardsGoIntoEveryBoxOfTheirKind) {
    for (const int rank : {kKing, kQueen, kJack}) {
        const auto roles = RoleBoxes(rank).value();
        for (const int box : roles) {
            Start(DealOfRanks({rank, 1}));
            Place(box);
            EXPECT_TRUE(host().Events().empty()) << "rank " << rank << " box " << box;
            EXPECT_EQ(state().BoxRank[box], rank);
            // A placed face card stays where it is, so its box must not start a drag.
            EXPECT_FALSE(controls().BoardLoc[box].draggable);
            EXPECT_EQ(state().DealCount, 2);
            EXPECT_SOUND(game());
        }
    }
}

TEST_F(Placement, RefusedCardStaysInHandAndCanThenBePlaced) {
    // The 2 takes corner 0 and leaves the King in hand at deal count 2.
    StartPlaced({2, 13}, {0});
    Place(0);  // occupied
    Place(6);  // not a corner
    // Two events for each refusal. Box 0 is a corner, so the King hears only that it is occupied;
    // box 6 is free, so he hears only the rule.
    EXPECT_EQ(host().TakeEvents().size(), 4u);
    EXPECT_EQ(state().DealCount, 2);
    Place(3);
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(state().BoxRank[3], kKing);
    EXPECT_EQ(state().DealCount, 3);
    EXPECT_SOUND(game());
}

TEST_F(Placement, DeckPileScheduleFollowsTheDealCount) {
    Start(WinningDeal());
    // No ends the program after the win. A new game would start the count again and overwrite the
    // recorded pictures.
    host().QueueAnswer(msg::No);
    // The pile picture shown at each deal count; -1: none, -2: never seen.
    std::vector<int> shownAt(kDeckSize + 1, -2);
    // Finds the one pile picture that is shown, and fails if a second is shown at the same time.
    const auto record = [&] {
        int shown = -1;
        for (int n = 0; n < kPileCount; ++n) {
            if (controls().cardback[n].shown) {
                EXPECT_EQ(shown, -1) << "two pile pictures at deal " << state().DealCount;
                shown = n;
            }
        }
        // The count can pass 52 when the last card has been placed, which would run off the end of
        // the vector.
        if (state().DealCount <= kDeckSize) {
            shownAt[state().DealCount] = shown;
        }
    };
    // Deal count 1 can be seen only before the first step.
    record();
    for (int steps = 0; AutoStep(game()); ++steps) {
        ASSERT_LT(steps, kStepLimit);
        record();
    }
    ASSERT_TRUE(game().Ended());
    struct Case {
        int deal;
        int pile;
    };
    // The picture changes with every sixth card and equals the deal count divided by 6, rounded
    // down: 5 gives 0, 6 gives 1, 47 gives 7 and 51 gives 8. Card 52 breaks the pattern: it is the
    // last one, so no pile is left behind it.
    for (const Case c : {Case{1, 0}, Case{5, 0}, Case{6, 1}, Case{11, 1}, Case{12, 2}, Case{17, 2},
                         Case{18, 3}, Case{23, 3}, Case{24, 4}, Case{30, 5}, Case{36, 6},
                         Case{42, 7}, Case{47, 7}, Case{48, 8}, Case{51, 8}, Case{52, -1}}) {
        // A value of -2 here means that the game skipped that deal count.
        EXPECT_EQ(shownAt[c.deal], c.pile) << "deal count " << c.deal;
    }
}

}  // namespace
}  // namespace shucks::test
