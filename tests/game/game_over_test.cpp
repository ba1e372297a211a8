// SPDX-License-Identifier: MIT
// The end of a game: the four ways to lose, the win, and what Yes and No do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"

namespace shucks::test {
namespace {

// Plays rigged deals to a loss or a win and compares the host's event log with the exact sequence
// expected. The question at the end is answered inside the very call that ends the game, so the
// answer and the next deal have to be queued before the last move. Yes then adds the events of a
// new game to the log, and No adds the farewell and the end of the program. Because Yes clears the
// table before that call returns, onEvent hooks look at the state while an event is being
// reported.
const std::vector<HostEvent> kNewGame{ev::Busy(true), ev::Busy(false), ev::Busy(false)};
const std::vector<HostEvent> kQuit{ev::Farewell(), ev::End()};

// When a face card ends the game, ranks is one longer than boxes, since that card stays in hand.
// For the full board the two have the same length.
struct Loss {
    std::string name;
    std::vector<int> ranks;  // the last one is the card that ends the game
    std::vector<int> boxes;  // where all the cards before it go
    std::string reason;
    std::string cue;
    bool deadCardInHand;  // a face card with no box, shown while asked
};

// Number cards may go anywhere, so four low ones are enough to block the boxes of one face rank.
// On the full board the highest pair is 4 + 4 = 8 and there is no ten, so nothing can be removed.
std::vector<Loss> Losses() {
    return {
        {"BoardFullNothingToRemove",
         {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         "No Cards can be removed!",
         "ahoo.wav",
         false},
        {"KingWithTheCornersFull",
         {1, 2, 3, 4, 13},
         {0, 3, 12, 15},
         "That King has no where to go!",
         "laugh1.wav",
         true},
        {"QueenWithHerBoxesFull",
         {1, 2, 3, 4, 12},
         {1, 2, 13, 14},
         "That Queen has no where to go!",
         "waah.wav",
         true},
        {"JackWithHisBoxesFull",
         {1, 2, 3, 4, 11},
         {4, 7, 8, 11},
         "That Jack has no where to go!",
         "bonewah.wav",
         true},
    };
}

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const Loss& c, std::ostream* out) {
    *out << c.name;
}

class LostGame : public TableTest, public ::testing::WithParamInterface<Loss> {
  protected:
    // Plays the losing deal up to its end, answering `answer`. Checks what
    // the table looks like while the question is open.
    void PlayToTheEnd(std::int16_t answer, bool sound = true) {
        const Loss& c = GetParam();
        Start(DealOfRanks(c.ranks));
        // KeyPress pauses the game, which opens the menus, so the Sound menu can be used in the
        // middle of a game.
        if (!sound) {
            game().KeyPress();
            game().SoundMenu(2);
        }
        // The losing deals start with rank 1, so a 9 in the first position shows that the next
        // deal has been taken up.
        table_->QueueDeal(DealOfRanks({9}));
        host().QueueAnswer(answer);
        // The last placement ends the game: it fills the sixteenth box, or
        // it deals the face card that has no box left.
        std::vector<int> boxes = c.boxes;
        const int last = boxes.back();
        boxes.pop_back();
        for (const int b : boxes) {
            Place(b);
        }
        // Drops what the earlier placements logged, so that the log starts with the move that ends
        // the game.
        host().ClearEvents();
        boardWhenAsked_.clear();
        host().onEvent = [this](const HostEvent& e) {
            if (e.kind == HostEvent::Kind::Message) {
                // This has to be a copy: after Yes the boxes are empty again by the time Place
                // returns.
                boardWhenAsked_.assign(state().BoxRank.begin(), state().BoxRank.end());
                deckShownWhenAsked_ = controls().Deck.shown;
                deckWhenAsked_ = controls().Deck.picture;
            }
        };
        Place(last);
        // The hook writes to this fixture's fields, so it is taken off before later events could
        // overwrite what it recorded.
        host().onEvent = nullptr;
    }

    std::vector<HostEvent> Expected(const std::vector<HostEvent>& after) {
        const Loss& c = GetParam();
        std::vector<HostEvent> out{ev::Repaint(), ev::Cue(c.cue),
                                   ev::Message(c.reason + "\r\nCan you stand another thrashing",
                                               "Wimp Meter", msg::YesNo)};
        out.insert(out.end(), after.begin(), after.end());
        return out;
    }

    void ExpectTheBoardWasIntactWhenAsked() {
        const Loss& c = GetParam();
        // PlayToTheEnd empties the vector first, so a size of 0 means that no question was asked.
        // The assertion also guards the indexing below.
        ASSERT_EQ(boardWhenAsked_.size(), static_cast<std::size_t>(kBoxCount));
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            EXPECT_EQ(boardWhenAsked_[c.boxes[i]], c.ranks[i]) << "box " << c.boxes[i];
        }
        if (c.deadCardInHand) {
            EXPECT_TRUE(deckShownWhenAsked_);
            // The deal names this face rank once, so the card is the first of its rank, number 0
            // for CardOf.
            EXPECT_EQ(deckWhenAsked_, Picture::card(CardOf(c.ranks.back(), 0)));
        }
    }

    std::vector<std::int16_t> boardWhenAsked_;
    bool deckShownWhenAsked_ = false;
    Picture deckWhenAsked_;
};

TEST_P(LostGame, YesStartsTheNextGameInsideTheCall) {
    PlayToTheEnd(msg::Yes);
    EXPECT_EQ(host().TakeEvents(), Expected(kNewGame));
    ExpectTheBoardWasIntactWhenAsked();
    EXPECT_FALSE(game().Ended());
    // A count of 1 means that the new game has already dealt its first card.
    EXPECT_EQ(state().DealCount, 1);
    EXPECT_EQ(state().CardInHand, 1);
    EXPECT_EQ(state().DeckRank[1], 9) << "the next deal is in use";
    for (int b = 0; b < kBoxCount; ++b) {
        EXPECT_EQ(state().BoxRank[b], 0);
    }
    EXPECT_FALSE(game().MenuEnabled(Menu::Game)) << "the new game runs";
    EXPECT_SOUND(game());
}

TEST_P(LostGame, NoShowsTheFarewellAndEndsTheProgram) {
    PlayToTheEnd(msg::No);
    EXPECT_EQ(host().TakeEvents(), Expected(kQuit));
    ExpectTheBoardWasIntactWhenAsked();
    EXPECT_TRUE(game().Ended());
    EXPECT_TRUE(host().ProgramEnded());
    const Loss& c = GetParam();
    // Running over boxes and not ranks leaves out the face card that was never placed.
    for (std::size_t i = 0; i < c.boxes.size(); ++i) {
        EXPECT_EQ(state().BoxRank[c.boxes[i]], c.ranks[i]) << "the lost board stays as it was";
    }
}

TEST_P(LostGame, WithSoundOffTheQuestionComesWithoutItsCue) {
    PlayToTheEnd(msg::Yes, false);
    auto expected = Expected(kNewGame);
    // Index 1 is the cue, between the repaint and the message. The rest must still come in the
    // same order.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(host().TakeEvents(), expected);
}

INSTANTIATE_TEST_SUITE_P(GameOver, LostGame, ::testing::ValuesIn(Losses()),
                         [](const auto& info) { return info.param.name; });

using Win = TableTest;

// The order counts: the test with sound off keeps just the last two entries, the victory and the
// question.
const std::vector<HostEvent> kCelebration{
    ev::Cue("Woow1.wav"),
    ev::Cue("applause.wav"),
    ev::Cue("parthorn.wav"),
    ev::Cue("applause.wav"),
    ev::Victory(),
    ev::Message("I don't believe it!  Bet you can't win again!", "Unbelievable", msg::YesNo)};

// The first list is taken by value, so appending to it leaves the shared constants as they are.
std::vector<HostEvent> Then(std::vector<HostEvent> a, const std::vector<HostEvent>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Plays to the end with the simple player; returns the events of the last step.
std::vector<HostEvent> PlayOut(ScriptedTable& table) {
    std::vector<HostEvent> last;
    int steps = 0;
    while (AutoStep(table.game)) {
        // Stops a game that makes no progress from hanging the test run.
        if (++steps > kStepLimit) {
            ADD_FAILURE() << "the game does not end";
            break;
        }
        EXPECT_SOUND(table.game);
        // Emptying the log after each step leaves `last` with the events of the final step alone.
        last = table.host.TakeEvents();
        // Placing the first card already raises the count to 2, so a count of 1 after a step means
        // that Yes has started another game. Ended covers the answer No.
        if (table.game.State().DealCount == 1 || table.game.Ended()) {
            break;
        }
    }
    return last;
}

TEST_F(Win, LastRemovalPhaseEndingWinsTheGame) {
    Start(WinningDeal());
    table_->QueueDeal(DealOfRanks({8}));
    host().QueueAnswer(msg::Yes);
    int victoriesAt53 = 0;
    host().onEvent = [&](const HostEvent& e) {
        // The count stands at 53, one past the deck, when the last removal wins. It must be read
        // during the event, because the new game sets it back to 1.
        if (e.kind == HostEvent::Kind::Victory && state().DealCount == 53) {
            ++victoriesAt53;
        }
    };
    const auto last = PlayOut(*table_);
    EXPECT_EQ(last, Then(kCelebration, kNewGame));
    EXPECT_EQ(victoriesAt53, 1);
    EXPECT_EQ(state().DealCount, 1);
    EXPECT_EQ(state().DeckRank[1], 8);
    EXPECT_SOUND(game());
}

TEST_F(Win, FiftySecondCardPlacedWithABoxFreeWinsAtOnce) {
    Start(WinningDealEndingOnAKing());
    host().QueueAnswer(msg::No);
    // Stays at -1 if no victory is reported, which a count of 0 free boxes could not show.
    int freeBoxesAtVictory = -1;
    host().onEvent = [&](const HostEvent& e) {
        if (e.kind == HostEvent::Kind::Victory) {
            freeBoxesAtVictory = 0;
            for (const auto r : state().BoxRank) {
                freeBoxesAtVictory += r == 0 ? 1 : 0;
            }
        }
    };
    const auto last = PlayOut(*table_);
    EXPECT_EQ(last, Then(kCelebration, kQuit));
    EXPECT_EQ(freeBoxesAtVictory, 1);
    // The last card left a box free, so the board never filled and no removal phase stood between
    // it and the win.
    EXPECT_EQ(state().RemovalPhase, 0);
    EXPECT_TRUE(game().Ended());
}

TEST_F(Win, WithSoundOffNoneOfTheFourCuesPlays) {
    Start(WinningDeal());
    game().KeyPress();
    game().SoundMenu(2);
    host().QueueAnswer(msg::No);
    const auto last = PlayOut(*table_);
    // The four cues at the front of kCelebration drop out, and the victory and its question
    // remain.
    EXPECT_EQ(last,
              Then(std::vector<HostEvent>(kCelebration.end() - 2, kCelebration.end()), kQuit));
}

TEST_F(Win, FaceCardWithNoBoxAsTheFiftySecondCardLoses) {
    Start(WinningDealEndingOnAKing());
    // The simple player goes as far as the three tens, which go into the
    // centre and the last free corner.
    for (int steps = 0; state().DealCount < 49; ++steps) {
        ASSERT_LT(steps, kStepLimit);
        ASSERT_TRUE(AutoStep(game()));
    }
    // Confirms that the deal has come to the point the moves below rely on: cards are being dealt
    // and card 49, a ten, is in hand.
    ASSERT_EQ(state().RemovalPhase, 0);
    ASSERT_EQ(state().DeckRank[49], 10);
    host().QueueAnswer(msg::No);
    // Cards 49, 50 and 51 go down here. The ten in box 15 takes the last corner, so card 52, a
    // King, has nowhere to go.
    Place(5);
    Place(6);
    Place(15);
    EXPECT_EQ(host().TakeEvents(),
              (std::vector<HostEvent>{
                  ev::Repaint(), ev::Cue("laugh1.wav"),
                  ev::Message(std::string("That King has no where to go!").append(kAgain),
                              "Wimp Meter", msg::YesNo),
                  ev::Farewell(), ev::End()}));
    // Having dealt the last card is not enough for a win; it must also be placed.
    EXPECT_EQ(state().DealCount, 52);
}

// Removals go on while the game is paused, so the last of them can end a
// game whose menus are open; Yes must start a game that runs all the same.
using EndedWhilePaused = TableTest;

// Running means that the four menus are closed and the card in hand can be dragged. A pause left
// over from the previous game would fail both.
void ExpectRunning(const Game& game) {
    for (const Menu m : {Menu::Game, Menu::About, Menu::Help, Menu::Sound}) {
        EXPECT_FALSE(game.MenuEnabled(m)) << "menu " << static_cast<int>(m);
    }
    EXPECT_TRUE(game.Controls().Deck.enabled);
    EXPECT_TRUE(game.CanDrag(DragSource::deck()));
}

TEST_F(EndedWhilePaused, LossByTheNextCardThenYesRuns) {
    // The ten is removed while paused; nothing else can go, and the Jack
    // dealt next finds his boxes taken by number cards.
    StartBoard({kKing, kQueen, kQueen, kKing,  //
                1, 10, 2, 1,                   //
                2, 3, 3, 4,                    //
                kKing, kQueen, kQueen, kKing},
               {kJack});
    ASSERT_EQ(state().RemovalPhase, 1);
    game().KeyPress();
    ASSERT_TRUE(game().MenuEnabled(Menu::Game));
    table_->QueueDeal(DealOfRanks({9}));
    host().QueueAnswer(msg::Yes);
    // The numbers left are 1, 2, 1, 2, 3, 3 and 4, whose best pair is 7, so the phase ends and the
    // Jack is dealt within this call. Boxes 4, 7, 8 and 11 hold number cards, which makes it a
    // loss.
    Discard(5);
    EXPECT_EQ(host().TakeEvents(),
              Then({ev::Repaint(), ev::Cue("bonewah.wav"),
                    ev::Message(std::string("That Jack has no where to go!").append(kAgain),
                                "Wimp Meter", msg::YesNo)},
                   kNewGame));
    EXPECT_EQ(state().DealCount, 1);
    ExpectRunning(game());
    EXPECT_SOUND(game());
}

TEST_F(EndedWhilePaused, WinByTheLastRemovalThenYesRuns) {
    Start(WinningDeal());
    table_->QueueDeal(DealOfRanks({8}));
    host().QueueAnswer(msg::Yes);
    int pausedRemovalPhases = 0;
    bool won = false;
    // Once set, the flag stays set, so the loop below stops after the step that reported the
    // victory.
    host().onEvent = [&](const HostEvent& e) { won = won || e.kind == HostEvent::Kind::Victory; };
    for (int steps = 0; !won; ++steps) {
        ASSERT_LT(steps, kStepLimit);
        // Paused for every removal phase, running again for the deals.
        const bool paused = game().MenuEnabled(Menu::Game);
        // KeyPress switches between paused and running, so it is pressed just when the current
        // state is the wrong one.
        if ((state().RemovalPhase == 1) != paused) {
            game().KeyPress();
            // Counts the switches into a pause and not those out of it.
            pausedRemovalPhases += paused ? 0 : 1;
        }
        ASSERT_TRUE(AutoStep(game()));
    }
    host().onEvent = nullptr;
    // Without at least one paused phase this would merely repeat the ordinary win.
    EXPECT_GT(pausedRemovalPhases, 0);
    EXPECT_EQ(state().DealCount, 1);
    ExpectRunning(game());
    EXPECT_SOUND(game());
}

}  // namespace
}  // namespace shucks::test
