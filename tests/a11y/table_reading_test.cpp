// SPDX-License-Identifier: MIT
// The words of the table: what each control is called from the game's state,
// through placements, the deck pile's stages, a pair on the discard pile, the
// pause and the Sound menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/table_reading.h"
#include "test_util.h"

namespace shucks::test {
namespace {

// Drives a scripted table through its moves and checks the strings and flags that ReadTable()
// derives from the game. Typically a test scripts a deal, acts through Place(), Discard() or the
// game's own input calls, then takes a new reading. Readings compare as whole values, so one kept
// from earlier can show that a later move changed nothing beyond what was expected. Box arguments
// count from 0 but the words count from 1: Place(5) is read back as "Box 6".
constexpr int kSpades = 0, kDiamonds = 1, kClubs = 2, kHearts = 3;

// Indexed like the boxes, row by row from the top left. The role is part of the text only while a
// box is empty: once filled, index 0 reads "Box 1: King of Hearts", without "corner, for Kings".
const std::array<std::string, kBoxCount> kEmptyBoard{
    "Box 1, corner, for Kings: empty",
    "Box 2, top row, for Queens: empty",
    "Box 3, top row, for Queens: empty",
    "Box 4, corner, for Kings: empty",
    "Box 5, left side, for Jacks: empty",
    "Box 6: empty",
    "Box 7: empty",
    "Box 8, right side, for Jacks: empty",
    "Box 9, left side, for Jacks: empty",
    "Box 10: empty",
    "Box 11: empty",
    "Box 12, right side, for Jacks: empty",
    "Box 13, corner, for Kings: empty",
    "Box 14, bottom row, for Queens: empty",
    "Box 15, bottom row, for Queens: empty",
    "Box 16, corner, for Kings: empty",
};

// Ids run from 1 in blocks of 13 per suit, so an id is suit * 13 + rank: the 7 of Clubs is 2 * 13
// + 7 = 33. The ids just outside the deck, 0 and 53, must give "no card".
TEST(CardName, EveryRankWordAndSuitInDealingIdOrder) {
    const struct {
        int id;
        const char* name;
    } cases[] = {
        {1, "Ace of Spades"},    {2, "2 of Spades"},       {10, "10 of Spades"},
        {11, "Jack of Spades"},  {12, "Queen of Spades"},  {13, "King of Spades"},
        {14, "Ace of Diamonds"}, {26, "King of Diamonds"}, {27, "Ace of Clubs"},
        {33, "7 of Clubs"},      {39, "King of Clubs"},    {40, "Ace of Hearts"},
        {52, "King of Hearts"},  {0, "no card"},           {53, "no card"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CardName(c.id), c.name) << "card id " << c.id;
    }
}

class Reading : public TableTest {
  protected:
    TableReading Now() { return ReadTable(game()); }
};

// Uses a table of its own that has only been through StartUp(), so no card is dealt and the
// reading is taken from table.game, not through Now().
TEST_F(Reading, BeforeAnyGameTheBoardIsEmptyAndEachRoleIsSaid) {
    ScriptedTable table(DealOfRanks({5}));
    table.game.StartUp();
    const TableReading r = ReadTable(table.game);
    EXPECT_EQ(r.boxes, kEmptyBoard);
    EXPECT_EQ(r.dealt, "Dealt card: none");
    EXPECT_EQ(r.pile, "Deck pile: full");
    EXPECT_EQ(r.discard, "Discard pile: empty");
    EXPECT_EQ(r.table, "Table: no game yet");
    EXPECT_TRUE(r.soundOn);
}

TEST_F(Reading, APlacementNamesItsBoxAndTheNextCardAndNothingElse) {
    Start(DealStartingWith({CardOf(13, kHearts), CardOf(7, kClubs), CardOf(12, kDiamonds)}));
    TableReading before = Now();
    EXPECT_EQ(before.dealt, "Dealt card: King of Hearts");
    EXPECT_EQ(before.table, "Table: game running");
    EXPECT_EQ(before.tableHint, "Drag the dealt card into a box.");
    EXPECT_FALSE(before.dealtLocked);

    // The two expected changes are copied into the old reading below, so the comparison of whole
    // readings fails if any other word or flag moved.
    Place(0);
    TableReading after = Now();
    EXPECT_EQ(after.boxes[0], "Box 1: King of Hearts");
    EXPECT_EQ(after.dealt, "Dealt card: 7 of Clubs");
    before.boxes[0] = after.boxes[0];
    before.dealt = after.dealt;
    EXPECT_EQ(after, before) << "a placement changed more than its box and the dealt card";

    // A refused drop (a Queen on a centre box) changes no word.
    Place(5);
    Place(5);
    EXPECT_EQ(Now().boxes[5], "Box 6: 7 of Clubs");
    const TableReading refused = Now();
    // Box 7 is still empty here, so the refusal comes from the card and not from an occupied box.
    Place(6);
    EXPECT_EQ(Now(), refused);
}

TEST_F(Reading, ThePileSaysItsStageAtEveryDealOfAWholeGame) {
    Start(WinningDeal());
    // "Bet you can't win again!" answered No: the last table stays as it was.
    host().QueueAnswer(msg::No);
    std::vector<int> seen;
    // AutoStep() makes its move in the loop condition, so the body reads the table after each
    // move, including the one that ends the game. It is not called once the game has ended or the
    // step limit is reached.
    for (int steps = 0; !game().Ended() && steps < kStepLimit && AutoStep(game()); ++steps) {
        const int d = state().DealCount;
        std::string want;
        if (d < 6) {
            want = "Deck pile: full";
        } else if (d < 52) {
            // Integer division changes the stage every six cards: 6 to 11 dealt is stage 2, and 48
            // to 51 is stage 9. Stage 1 is never worded as such, since below 6 the pile reads
            // "full".
            want = "Deck pile: stage " + std::to_string(d / 6 + 1) + " of 9";
        } else {
            want = "Deck pile: gone";
        }
        ASSERT_EQ(Now().pile, want) << "at deal count " << d;
        // Steps that deal no card leave the count as it was, so a repeated count is recorded once.
        if (seen.empty() || seen.back() != d) {
            seen.push_back(d);
        }
    }
    // The loop also stops at the step limit or when AutoStep() returns false; this tells those
    // exits from a finished game.
    EXPECT_TRUE(game().Ended()) << "the winning deal was not played out";
    // Must stop the test here, because back() on an empty vector is undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 53) << "the pile was never read after the last card";
}

TEST_F(Reading, TheFirstCardOfAPairWaitsMarkedOnThePileUntilItsPartnerOrACancel) {
    // Card i of the deal goes into box i: box 5 a 7 of Spades, boxes 6 and 9
    // the threes of Spades and Diamonds.
    StartBoard(FacesAround(7, 3, 3, 10), {4});
    const TableReading full = Now();
    EXPECT_EQ(full.dealt, "Dealt card: none");
    EXPECT_EQ(full.table, "Table: game running, removal phase");
    EXPECT_EQ(full.tableHint, "Drag a 10, or two cards that add up to 10, onto the discard pile.");
    EXPECT_EQ(full.boxes[5], "Box 6: 7 of Spades");

    Discard(5);
    TableReading r = Now();
    EXPECT_EQ(r.boxes[5], "Box 6: 7 of Spades, waiting on the discard pile for its partner");
    EXPECT_EQ(r.discard, "Discard pile: 7 of Spades, waiting for its partner");
    EXPECT_TRUE(r.discardPending);
    // Checks all sixteen flags, so a mark on any box besides index 5 fails too.
    for (int b = 0; b < kBoxCount; ++b) {
        EXPECT_EQ(r.boxPending[b], b == 5) << "box " << b + 1;
    }
    EXPECT_EQ(r.tableHint,
              "Drag a card that makes 10 with the 7 of Spades onto the discard pile, or click a "
              "box to take it back.");

    // A click on a face card takes the seven back.
    game().ClickBox(0);
    EXPECT_EQ(Now(), full);

    Discard(5);
    Discard(9);
    r = Now();
    EXPECT_EQ(r.boxes[5], "Box 6: empty");
    EXPECT_EQ(r.boxes[9], "Box 10: empty");
    // Box 7 holds a three as well, but only the three that was dragged may leave the board.
    EXPECT_EQ(r.boxes[6], full.boxes[6]);
    EXPECT_EQ(r.discard, "Discard pile: 3 of Diamonds");
    EXPECT_FALSE(r.discardPending);
    EXPECT_EQ(r.boxPending, (std::array<bool, kBoxCount>{}));
}

TEST_F(Reading, PauseAndResumeAreReadOnTheTableInEitherPhase) {
    StartBoard(FacesAround(7, 3, 3, 10), {4});
    game().KeyPress();
    EXPECT_EQ(Now().table, "Table: game paused, removal phase");
    EXPECT_EQ(Now().tableHint, "Click the table or press a key to go on.");
    EXPECT_TRUE(Now().dealtLocked);
    game().BackgroundClick();
    EXPECT_EQ(Now().table, "Table: game running, removal phase");
    EXPECT_FALSE(Now().dealtLocked);

    // Sound > Off from the paused game resumes it; the setting is read.
    game().KeyPress();
    game().SoundMenu(2);
    EXPECT_FALSE(Now().soundOn);
    EXPECT_EQ(Now().table, "Table: game running, removal phase");
    // Choosing Off set the game running again, so this key press pauses it and On is chosen from a
    // paused table too.
    game().KeyPress();
    game().SoundMenu(1);
    EXPECT_TRUE(Now().soundOn);
}

// The next deal is queued before GameMenu(1) so that the new game draws it. The game is paused
// with a seven still waiting for its partner, and neither the pause nor the mark may carry over.
TEST_F(Reading, ANewGameDuringAPendingPairReadsAsAFreshDeal) {
    StartBoard(FacesAround(7, 3, 3, 10), {4});
    table_->QueueDeal(DealStartingWith({CardOf(1, kHearts)}));
    Discard(5);
    game().KeyPress();
    game().GameMenu(1);
    const TableReading r = Now();
    EXPECT_EQ(r.boxes, kEmptyBoard);
    EXPECT_EQ(r.dealt, "Dealt card: Ace of Hearts");
    EXPECT_EQ(r.discard, "Discard pile: empty");
    EXPECT_EQ(r.pile, "Deck pile: full");
    EXPECT_EQ(r.table, "Table: game running");
    EXPECT_EQ(r.boxPending, (std::array<bool, kBoxCount>{}));
}

}  // namespace
}  // namespace shucks::test
