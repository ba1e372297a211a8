// SPDX-License-Identifier: MIT
// The removal phase: tens, pairs, the partner marking, refusals, the cancel
// click and the phase ending by itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace shucks::test {
namespace {

// Fills the board and then drags cards to the discard pile, checking ranks, marks, pictures and
// what can be dragged after each move. A ten goes in one drop. Another number takes two: the first
// drop hides the card and marks its partners, those that bring the sum to ten, and the second drop
// removes both. When neither a ten nor such a pair is left, the phase ends and the next card is
// dealt inside the same call. Most boards come from FacesAround, which puts its four numbers into
// boxes 5, 6, 9 and 10 and face cards around them.
const std::vector<int> kCentre{5, 6, 9, 10};

class Removal : public TableTest {
  protected:
    // Reads the controls, that is, what the player can really drag. The list comes out in
    // ascending order, so it can be compared with a literal.
    std::vector<int> DraggableBoxes() {
        std::vector<int> out;
        for (int b = 0; b < kBoxCount; ++b) {
            if (controls().BoardLoc[b].draggable) {
                out.push_back(b);
            }
        }
        return out;
    }
    // Reads the game state instead of the controls. While a pair is pending both lists must name
    // the same boxes.
    std::vector<int> MarkedBoxes() {
        std::vector<int> out;
        for (int b = 0; b < kBoxCount; ++b) {
            if (state().Marked[b] == 1) {
                out.push_back(b);
            }
        }
        return out;
    }
    bool IsBlank(int box) { return controls().BoardLoc[box].picture == Picture::blank(); }
};

TEST_F(Removal, FillingTheLastBoxStartsThePhaseWithoutDealing) {
    StartBoard(FacesAround(7, 3, 3, 10));
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(state().RemovalPhase, 1);
    EXPECT_EQ(state().BoardFull, 1);
    // The count stays at 16: the next card waits until the phase is over.
    EXPECT_EQ(state().DealCount, 16);
    EXPECT_EQ(state().CardInHand, 0);
    EXPECT_FALSE(controls().Deck.shown);
    EXPECT_EQ(DraggableBoxes(), kCentre) << "number cards only, never the face cards";
    EXPECT_SOUND(game());
}

TEST_F(Removal, SevenWithTwoThreesMarksBothAndRemovesTheOneDropped) {
    // The 4 after the layout is the card that follows the board, so it turns up at deck position
    // 17.
    StartBoard(FacesAround(7, 3, 3, 10), {4});
    // Both pictures are saved now, because the boxes turn blank once the pair is gone.
    const Picture seven = controls().BoardLoc[5].picture;
    const Picture three = controls().BoardLoc[9].picture;

    Discard(5);
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(state().PairPending, 1);
    EXPECT_EQ(state().DraggedBox, 5);
    // The first card is merely hidden, which lets a cancel bring it back without restoring its
    // rank.
    EXPECT_FALSE(controls().BoardLoc[5].shown);
    EXPECT_EQ(state().BoxRank[5], 7) << "the first card is not removed yet";
    EXPECT_EQ(controls().DiscardDeck.picture, seven);
    // A seven needs 10 - 7 = 3, and both threes qualify.
    EXPECT_EQ(MarkedBoxes(), (std::vector<int>{6, 9}));
    // The ten in box 10 could be dragged before; while the pair is pending, only the marked
    // partners can.
    EXPECT_EQ(DraggableBoxes(), (std::vector<int>{6, 9}));
    EXPECT_SOUND(game());

    // The player picks which partner goes; the three in box 6 stays.
    Discard(9);
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(state().BoxRank[5], 0);
    EXPECT_EQ(state().BoxRank[9], 0);
    EXPECT_TRUE(IsBlank(5));
    EXPECT_TRUE(IsBlank(9));
    EXPECT_TRUE(controls().BoardLoc[5].shown);
    EXPECT_EQ(controls().DiscardDeck.picture, three);
    EXPECT_EQ(state().PairPending, 0);
    EXPECT_EQ(state().RemovalPhase, 1) << "the ten can still go";
    EXPECT_EQ(MarkedBoxes(), std::vector<int>{});
    // Boxes 5 and 9 are empty by now but can still be dragged as long as the phase lasts.
    EXPECT_EQ(DraggableBoxes(), kCentre) << "the other three and the emptied boxes";
    EXPECT_SOUND(game());

    // The ten goes; a lone three is left and dealing resumes at once.
    Discard(10);
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(state().RemovalPhase, 0);
    EXPECT_EQ(state().BoardFull, 0);
    // The three left in box 6 has no seven, so nothing more can go and the phase closes itself.
    EXPECT_EQ(state().NoMoves, 1);
    EXPECT_EQ(DraggableBoxes(), std::vector<int>{});
    EXPECT_EQ(state().DealCount, 17);
    EXPECT_EQ(state().CardInHand, 1);
    EXPECT_EQ(state().DeckRank[17], 4);
    EXPECT_TRUE(controls().Deck.shown);
    EXPECT_SOUND(game());
    Place(5);
    EXPECT_EQ(state().BoxRank[5], 4) << "the emptied boxes take the next cards";
}

TEST_F(Removal, TenGoesAloneAndALastTenDealsTheNextCard) {
    StartBoard(FacesAround(10, 1, 2, 3), {6});
    const Picture ten = controls().BoardLoc[5].picture;
    // A ten needs no partner, so one drop is enough. The 1, 2 and 3 left behind make at most 5,
    // which ends the phase at once.
    Discard(5);
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(state().BoxRank[5], 0);
    EXPECT_TRUE(IsBlank(5));
    EXPECT_EQ(controls().DiscardDeck.picture, ten);
    EXPECT_EQ(state().RemovalPhase, 0);
    EXPECT_EQ(state().DealCount, 17);
    EXPECT_EQ(state().DeckRank[17], 6);
    EXPECT_SOUND(game());
}

TEST_F(Removal, EmptiedBoxesStayDraggableWhileThePhaseGoesOn) {
    StartBoard(FacesAround(10, 10, 1, 2));
    // The second ten keeps the phase open, so box 5 can be looked at while it is empty.
    Discard(5);
    EXPECT_EQ(state().RemovalPhase, 1);
    EXPECT_EQ(DraggableBoxes(), kCentre);
    EXPECT_SOUND(game());
}

TEST_F(Removal, FiveWithOneOtherFiveMarksOnlyTheOther) {
    StartBoard(FacesAround(5, 1, 5, 10));
    // A five pairs with another five, but the dragged one must not count as its own partner
    // although its box still holds rank 5.
    Discard(9);
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(state().PairPending, 1);
    EXPECT_EQ(MarkedBoxes(), std::vector<int>{5});
    EXPECT_EQ(DraggableBoxes(), std::vector<int>{5});
    EXPECT_SOUND(game());
    Discard(5);
    EXPECT_EQ(state().BoxRank[5], 0);
    EXPECT_EQ(state().BoxRank[9], 0);
    // The ten in box 10 is still there to be removed.
    EXPECT_EQ(state().RemovalPhase, 1);
    EXPECT_SOUND(game());
}

// `type` is the message style, which differs between refusals: a lone five gets the question and
// the other cases the exclamation.
struct RemovalRefusal {
    std::string name;
    Layout layout;
    std::vector<int> removedFirst;  // drops that succeed before the refused one
    int dropped;
    std::int16_t type;
};

void PrintTo(const RemovalRefusal& c, std::ostream* out) {
    *out << c.name;
}

class RemovalRefusals : public Removal, public ::testing::WithParamInterface<RemovalRefusal> {};

TEST_P(RemovalRefusals, CueMessageAndNothingElse) {
    const RemovalRefusal& c = GetParam();
    StartBoard(c.layout);
    for (const int b : c.removedFirst) {
        Discard(b);
    }
    // If the first removals had ended the phase, the drop below would test something else.
    ASSERT_EQ(state().RemovalPhase, 1);
    host().ClearEvents();
    // The snapshot is changed in the one field the refused drop may touch, so any other difference
    // fails.
    auto expected = TakeSnapshot(game());
    // The dropped box is remembered, as for any first card.
    expected.state.DraggedBox = static_cast<std::int16_t>(c.dropped);
    Discard(c.dropped);
    EXPECT_EQ(
        host().TakeEvents(),
        (std::vector<HostEvent>{ev::Cue("copwhisl.wav"),
                                ev::Message("That card cannot be removed!", kAlert, c.type)}));
    EXPECT_UNCHANGED(expected, game());
    EXPECT_SOUND(game());
}

// Each board keeps something else removable, so the phase stays open while the dropped box has no
// partner. In EmptyBoxWithoutTens the ten leaves box 5 at rank 0, which would need another ten,
// while 1 + 9 keeps the phase going. In AllNumberBoardNoPartner box 7 holds a 3 and there is no
// seven.
INSTANTIATE_TEST_SUITE_P(
    Removal, RemovalRefusals,
    ::testing::Values(
        RemovalRefusal{"LoneFive", FacesAround(5, 1, 2, 10), {}, 5, msg::Question},
        RemovalRefusal{"ThreeWithoutSeven", FacesAround(3, 1, 2, 10), {}, 5, msg::Exclamation},
        RemovalRefusal{"EmptyBoxWithoutTens", FacesAround(10, 1, 9, 2), {5}, 5, msg::Exclamation},
        RemovalRefusal{"AllNumberBoardNoPartner",
                       {1, 9, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 1, 1},
                       {},
                       7,
                       msg::Exclamation}),
    [](const auto& info) { return info.param.name; });

TEST_F(Removal, EmptyBoxWithTensOnTheBoardActsAsAFirstCard) {
    StartBoard(FacesAround(10, 10, 1, 2));
    Discard(5);  // the first ten goes alone
    Discard(5);  // the box it left
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(state().PairPending, 1);
    EXPECT_FALSE(controls().BoardLoc[5].shown);
    EXPECT_EQ(controls().DiscardDeck.picture, Picture::blank());
    // The empty box has rank 0, so the partner it needs is 10 - 0 = 10, the second ten.
    EXPECT_EQ(MarkedBoxes(), std::vector<int>{6});
    EXPECT_SOUND(game());
    const Picture ten = controls().BoardLoc[6].picture;
    Discard(6);
    // Kept to compare the way through the empty box with the direct removal played next.
    const auto viaEmptyBox = TakeSnapshot(game());
    EXPECT_EQ(controls().DiscardDeck.picture, ten);

    // The same as taking the second ten alone.
    StartBoard(FacesAround(10, 10, 1, 2));
    Discard(5);
    Discard(6);
    auto expected = viaEmptyBox;
    expected.state.DraggedBox = 6;  // the only difference: which box was dropped first
    EXPECT_UNCHANGED(expected, game());
    // Both ways leave 1 and 2, with no ten and no pair that makes ten.
    EXPECT_EQ(state().RemovalPhase, 0) << "one and two are left: dealing resumed";
    EXPECT_SOUND(game());
}

TEST_F(Removal, ClickOnABoxCancelsThePendingPair) {
    StartBoard(FacesAround(7, 3, 3, 10));
    Discard(5);
    // Marked partners are dragged, not clicked; the hidden first card takes
    // no click; the unmarked ten and the face cards do.
    EXPECT_FALSE(game().CanClickBox(6));
    EXPECT_FALSE(game().CanClickBox(5));
    EXPECT_TRUE(game().CanClickBox(10));
    EXPECT_TRUE(game().CanClickBox(0));
    // The ten is not a partner of the seven, so a click on it cancels the pair and does not remove
    // the ten.
    game().ClickBox(10);
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(state().PairPending, 0);
    EXPECT_EQ(state().RemovalPhase, 1);
    EXPECT_EQ(MarkedBoxes(), std::vector<int>{});
    EXPECT_EQ(DraggableBoxes(), kCentre);
    EXPECT_TRUE(controls().BoardLoc[5].shown);
    // The rank was never cleared, so the card only had to be shown again.
    EXPECT_EQ(state().BoxRank[5], 7);
    EXPECT_EQ(controls().DiscardDeck.picture, Picture::blank());
    EXPECT_SOUND(game());
    // The seven can be tried again.
    Discard(5);
    EXPECT_EQ(state().PairPending, 1);
}

TEST_F(Removal, ClickOnAFaceCardWithNoPairPendingBlanksTheDiscardPile) {
    StartBoard(FacesAround(10, 10, 1, 2));
    Discard(5);
    // The pile must show the ten first, or blanking it would prove nothing.
    ASSERT_NE(controls().DiscardDeck.picture, Picture::blank());
    auto expected = TakeSnapshot(game());
    // The picture on the pile is the one thing this click may change.
    expected.controls.DiscardDeck.picture = Picture::blank();
    game().ClickBox(0);
    EXPECT_TRUE(host().Events().empty());
    EXPECT_UNCHANGED(expected, game());
}

TEST_F(Removal, ClicksThatAreNotCancels) {
    StartBoard(FacesAround(7, 3, 3, 10));
    const auto before = TakeSnapshot(game());
    game().ClickBox(6);  // a draggable box starts a drag instead
    EXPECT_UNCHANGED(before, game());

    Start(DealOfRanks({1, 2}));
    Place(5);
    const auto dealing = TakeSnapshot(game());
    // Box 5 holds a card and box 0 is empty; outside the phase a click does nothing on either.
    game().ClickBox(5);  // outside the removal phase
    game().ClickBox(0);
    EXPECT_UNCHANGED(dealing, game());
    EXPECT_TRUE(host().Events().empty());
}

TEST_F(Removal, DropsOnABoxAreIgnoredDuringThePhase) {
    StartBoard(FacesAround(7, 3, 3, 10));
    const auto before = TakeSnapshot(game());
    // Three sources are tried: another box, the deck, which has no card in hand now, and the box
    // itself.
    game().DropOnBox(5, DragSource::boxAt(6));
    game().DropOnBox(5, DragSource::deck());
    game().DropOnBox(6, DragSource::boxAt(6));
    EXPECT_TRUE(host().Events().empty());
    EXPECT_UNCHANGED(before, game());
}

TEST_F(Removal, DropOnTheTableIsRefusedInThePhaseToo) {
    StartBoard(FacesAround(7, 3, 3, 10));
    Discard(5);
    // Taken with the pair pending, so the refusal must leave the marks and the hidden first card
    // as they are.
    const auto before = TakeSnapshot(game());
    game().DropOnTable(DragSource::boxAt(9));
    EXPECT_EQ(host().TakeEvents(),
              (std::vector<HostEvent>{ev::Cue("siren.wav"), ev::Message("Cards must go in a box!",
                                                                        kAlert, msg::Question)}));
    EXPECT_UNCHANGED(before, game());
    Discard(9);
    EXPECT_EQ(state().BoxRank[9], 0) << "the pair is still pending after the refusal";
}

TEST_F(Removal, PausedGameStillRemovesAndCancels) {
    StartBoard(FacesAround(7, 3, 3, 10));
    game().KeyPress();
    ASSERT_TRUE(game().MenuEnabled(Menu::Game));
    // The pause disables the deck alone; the boxes still take drags and clicks.
    ASSERT_FALSE(controls().Deck.enabled);
    Discard(5);
    EXPECT_EQ(state().PairPending, 1);
    game().ClickBox(0);
    EXPECT_EQ(state().PairPending, 0);
    // The seven and the threes still make ten afterwards, so the phase goes on and no card is
    // dealt into the paused game.
    Discard(10);
    EXPECT_EQ(state().BoxRank[10], 0);
    EXPECT_TRUE(game().MenuEnabled(Menu::Game)) << "removals do not resume the game";
    EXPECT_SOUND(game());
}

// `removable` decides which of the two outcomes the test expects.
struct FullBoard {
    std::string name;
    Layout layout;
    bool removable;
};

void PrintTo(const FullBoard& c, std::ostream* out) {
    *out << c.name;
}

class FullBoards : public TableTest, public ::testing::WithParamInterface<FullBoard> {};

TEST_P(FullBoards, EitherStartTheRemovalPhaseOrLoseTheGame) {
    const FullBoard& c = GetParam();
    std::vector<int> ranks(c.layout.begin(), c.layout.end());
    Start(DealOfRanks(ranks));
    // Stops one box short: the sixteenth placement decides between removal and loss and is made
    // separately below.
    for (int b = 0; b < kBoxCount - 1; ++b) {
        Place(b);
    }
    host().ClearEvents();
    if (!c.removable) {
        // The question is asked during the last Place, so its answer must be waiting by then. A
        // board with a removable card asks nothing.
        host().QueueAnswer(msg::Yes);
    }
    Place(kBoxCount - 1);
    if (c.removable) {
        EXPECT_TRUE(host().Events().empty());
        EXPECT_EQ(state().RemovalPhase, 1);
        EXPECT_EQ(state().NoMoves, 0);
    } else {
        const auto events = host().Events();
        // The repaint, the cue and the message come first and the new game's events follow, so at
        // least three are needed before the indexing below.
        ASSERT_GE(events.size(), 3u);
        EXPECT_EQ(events[1], ev::Cue("ahoo.wav"));
        EXPECT_EQ(events[2].text, std::string("No Cards can be removed!").append(kAgain));
        EXPECT_EQ(state().DealCount, 1) << "Yes started a new game";
    }
    EXPECT_SOUND(game());
}

// The sum must be exactly ten: 6, 7, 8 and 9 all lose, since even 6 + 7 = 13 is too much, and 5
// with 1, 2 and 3 reaches only 8. One five is no pair, but two fives are, and a single ten is
// enough on any board.
INSTANTIATE_TEST_SUITE_P(
    Removal, FullBoards,
    ::testing::Values(
        FullBoard{"OneEachOfOneToFour", FacesAround(1, 2, 3, 4), false},
        FullBoard{"FourAndSix", FacesAround(4, 6, 1, 2), true},
        FullBoard{"TwoFives", FacesAround(5, 5, 1, 2), true},
        FullBoard{"OneFive", FacesAround(5, 1, 2, 3), false},
        FullBoard{"OneTen", FacesAround(10, 1, 2, 3), true},
        FullBoard{"OneAndNine", FacesAround(1, 9, 3, 3), true},
        FullBoard{"AllAboveFive", FacesAround(6, 7, 8, 9), false},
        FullBoard{"SixteenLowCards", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4}, false},
        FullBoard{
            "SixteenNumberCardsWithATen", {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 10}, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(Removal, FindMatchesListsBoxesInAscendingOrder) {
    StartBoard(FacesAround(3, 3, 7, 3));
    PartnerList list{};
    // The 99s show which entries were written. Entries count from 1, so slot 0 must keep its 99.
    list.fill(99);
    // The starting value must be overwritten and not added to.
    std::int16_t count = 42;
    game().FindMatches(3, list, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(list, (PartnerList{99, 5, 6, 10, 99})) << "entries above the count stay";
    // Face ranks can be looked up too, though they are never removed; here the four corners fill
    // the list to its end.
    game().FindMatches(kKing, list, count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(list, (PartnerList{99, 0, 3, 12, 15}));
    // With no match the count must drop to 0; what the list still holds from the search before has
    // no meaning.
    game().FindMatches(8, list, count);
    EXPECT_EQ(count, 0);
    // Rank 0 is held by no card, but by every empty box: the list must not
    // overflow even then.
    Start(DealOfRanks({1}));
    list.fill(99);
    game().FindMatches(0, list, count);
    // The one card dealt is still in hand, so all sixteen boxes match. The count goes on past the
    // four entries that fit, so a caller must not take it as the number of entries it can read.
    EXPECT_EQ(count, 16);
    EXPECT_EQ(list, (PartnerList{99, 0, 1, 2, 3}));
}

}  // namespace
}  // namespace shucks::test
