// SPDX-License-Identifier: MIT
// Start-up, the menu commands, the pause control and new games.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "test_util.h"

namespace shucks::test {
namespace {

// Plays the menu commands, the pause control and start-up on a table with scripted deals, and
// compares the host's events, the controls and the game state after each step. The Commands
// fixture reads from the menus and the deck whether the game runs or is paused, since menu
// commands are ignored while it runs and most tests have to pause first. Two parameterised suites
// at the end start New Game and Resume Game from a list of states reached by playing. Taking or
// clearing events empties the host's list, so each check sees only what came after. The constant
// here is the exact event list of a new game, with its two busy-off events in a row.
const std::vector<HostEvent> kNewGame{ev::Busy(true), ev::Busy(false), ev::Busy(false)};

class Commands : public TableTest {
  public:
    // Replaces the fixture's table with one on which StartUp has not run, so a test can call it
    // again midway to begin a second scenario. The caller runs StartUp itself when it needs it.
    ScriptedTable& Created(const Deal& deal = DealOfRanks({7})) {
        table_ = std::make_unique<ScriptedTable>(deal);
        return *table_;
    }
    // Running means that every menu is locked and the deck is enabled. A mixed state makes both
    // this and Paused false, so expecting either one checks all the menus and the deck together.
    bool Running() {
        for (int m = 0; m < kMenuCount; ++m) {
            if (game().MenuEnabled(static_cast<Menu>(m))) {
                return false;
            }
        }
        return controls().Deck.enabled;
    }
    // Also true after start-up before any game, so tests that must tell the two apart look at
    // GameInProgress as well.
    bool Paused() {
        for (int m = 0; m < kMenuCount; ++m) {
            if (!game().MenuEnabled(static_cast<Menu>(m))) {
                return false;
            }
        }
        return !controls().Deck.enabled;
    }
};

TEST_F(Commands, WindowAsCreated) {
    Created();
    EXPECT_SOUND(game());
    for (int m = 0; m < kMenuCount; ++m) {
        EXPECT_FALSE(game().MenuEnabled(static_cast<Menu>(m)));
    }
    for (int b = 0; b < kBoxCount; ++b) {
        EXPECT_EQ(controls().BoardLoc[b].picture, Picture::none());
        EXPECT_TRUE(controls().BoardLoc[b].draggable);
        // Box 0 is the one box created without stretch; start-up later switches it off for the
        // others too.
        EXPECT_EQ(controls().BoardLoc[b].stretch, b != 0);
    }
    EXPECT_EQ(controls().Deck.dragIcon, Picture::icon());
}

TEST_F(Commands, StartUpPreparesAnEmptyTableThenShowsTheAboutWindow) {
    Created();
    // SoundOn lives outside the table, so it is set to 0 first; otherwise a 1 left by an earlier
    // test would hide a start-up that does not set it.
    SoundOn = 0;
    bool readyWhenAboutOpened = false;
    // The hook looks at the table at the moment the About event arrives. Checks made after StartUp
    // returns could not show that the table was ready before the window opened.
    host().onEvent = [&](const HostEvent& e) {
        if (e.kind == HostEvent::Kind::About) {
            readyWhenAboutOpened =
                Paused() && SoundOn == 1 && controls().BoardLoc[0].picture == Picture::blank();
        }
    };
    game().StartUp();
    // The hook holds references to locals of this test, so it is removed before the table can
    // outlive them.
    host().onEvent = nullptr;
    EXPECT_EQ(host().TakeEvents(),
              (std::vector<HostEvent>{ev::Busy(true), ev::Busy(false), ev::About()}));
    EXPECT_TRUE(readyWhenAboutOpened);
    EXPECT_EQ(SoundOn, 1);
    EXPECT_EQ(state().GameInProgress, 0);
    EXPECT_EQ(state().DealCount, 0);
    EXPECT_TRUE(Paused());
    EXPECT_TRUE(controls().Deck.shown);
    EXPECT_EQ(controls().Deck.picture, Picture::none()) << "an empty frame";
    EXPECT_FALSE(game().CanDrag(DragSource::deck()));
    for (int b = 0; b < kBoxCount; ++b) {
        const Image& box = controls().BoardLoc[b];
        EXPECT_EQ(box.picture, Picture::blank());
        EXPECT_FALSE(box.draggable);
        EXPECT_FALSE(box.stretch);
        EXPECT_EQ(box.dragIcon, Picture::icon());
        EXPECT_EQ(state().BoxRank[b], 0);
    }
    EXPECT_EQ(controls().DiscardDeck.picture, Picture::blank());
    EXPECT_TRUE(controls().cardback[0].shown);
    // The bound is inclusive because cards are numbered from 1 to kDeckSize; slot 0 is checked
    // along with them.
    for (int p = 0; p <= kDeckSize; ++p) {
        EXPECT_EQ(state().DeckCard[p], 0) << "not shuffled yet";
    }
    EXPECT_SOUND(game());
}

TEST_F(Commands, BeforeAnyGameThePauseControlDoesNothing) {
    Created();
    game().StartUp();
    host().ClearEvents();
    const auto before = TakeSnapshot(game());
    game().KeyPress();
    game().BackgroundClick();
    EXPECT_TRUE(host().Events().empty());
    EXPECT_UNCHANGED(before, game());
}

TEST_F(Commands, ResumeBeforeAnyGameStartsOneLikeNewGame) {
    // Items 1 and 2 each get a new table, so both start from a table with no game.
    for (const std::int16_t item : {1, 2}) {
        Created(DealOfRanks({6}));
        game().StartUp();
        host().ClearEvents();
        game().GameMenu(item);
        EXPECT_EQ(host().TakeEvents(), kNewGame) << "item " << item;
        EXPECT_EQ(state().GameInProgress, 1);
        EXPECT_EQ(state().DealCount, 1);
        EXPECT_EQ(state().DeckRank[1], 6);
        EXPECT_TRUE(Running());
        EXPECT_TRUE(game().CanDrag(DragSource::deck()));
        EXPECT_SOUND(game());
    }
}

TEST_F(Commands, ClickOrKeyFlipsBetweenRunningAndPaused) {
    Start(DealOfRanks({6}));
    ASSERT_TRUE(Running());
    const std::vector<std::function<void()>> toggles{[&] { game().BackgroundClick(); },
                                                     [&] { game().KeyPress(); }};
    // The four combinations show that either control can undo the other. Each pass ends running,
    // which is what the next one starts from.
    for (const auto& first : toggles) {
        for (const auto& second : toggles) {
            first();
            EXPECT_TRUE(Paused());
            EXPECT_FALSE(game().CanDrag(DragSource::deck()));
            EXPECT_TRUE(controls().Deck.shown) << "a paused card is still shown";
            EXPECT_SOUND(game());
            second();
            EXPECT_TRUE(Running());
            EXPECT_TRUE(game().CanDrag(DragSource::deck()));
        }
    }
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(state().DealCount, 1);
}

TEST_F(Commands, MenusDoNothingWhileTheGameRuns) {
    Start(DealOfRanks({6}));
    const auto before = TakeSnapshot(game());
    // Set to 1 so that SoundMenu(2), which would make it 0, leaves a trace if the lock fails.
    // Likewise GameMenu(3) would end the game.
    SoundOn = 1;
    game().GameMenu(1);
    game().GameMenu(3);
    game().AboutMenu();
    game().HelpMenu();
    game().SoundMenu(2);
    EXPECT_TRUE(host().Events().empty());
    EXPECT_UNCHANGED(before, game());
    EXPECT_EQ(SoundOn, 1);
}

TEST_F(Commands, AboutAndHelpResumeAPausedGame) {
    struct Case {
        std::function<void(Game&)> command;
        HostEvent window;
    };
    for (const Case& c : {Case{[](Game& g) { g.AboutMenu(); }, ev::About()},
                          Case{[](Game& g) { g.HelpMenu(); }, ev::Help()}}) {
        Start(DealOfRanks({6}));
        game().BackgroundClick();
        c.command(game());
        // The list must hold the window alone, so neither pausing nor resuming may add an event.
        EXPECT_EQ(host().TakeEvents(), std::vector<HostEvent>{c.window});
        EXPECT_TRUE(Running());

        // Before any game it stays not started.
        Created();
        game().StartUp();
        host().ClearEvents();
        c.command(game());
        EXPECT_EQ(host().TakeEvents(), std::vector<HostEvent>{c.window});
        EXPECT_TRUE(Paused());
        EXPECT_EQ(state().GameInProgress, 0);
        EXPECT_SOUND(game());
    }
}

TEST_F(Commands, SoundMenuSetsTheSwitchAndResumes) {
    struct Case {
        std::int16_t item;
        std::int16_t sound;
    };
    Start(DealOfRanks({6}));
    // Only item 1 switches sound on; 2, 7 and 0 all switch it off. The 1s in between restore it,
    // so that each of the others is a real change.
    for (const Case c : {Case{2, 0}, Case{1, 1}, Case{7, 0}, Case{1, 1}, Case{0, 0}}) {
        // The previous command resumed the game, so it is paused again before each item or the
        // menu would be ignored.
        game().KeyPress();
        ASSERT_TRUE(Paused());
        game().SoundMenu(c.item);
        EXPECT_EQ(SoundOn, c.sound) << "item " << c.item;
        EXPECT_TRUE(Running());
    }
    EXPECT_TRUE(host().Events().empty()) << "no cue confirms the setting";

    // Without a game the switch is still set, but there is nothing to resume.
    Created();
    game().StartUp();
    game().SoundMenu(2);
    EXPECT_EQ(SoundOn, 0);
    EXPECT_TRUE(Paused()) << "before any game nothing is resumed";
}

TEST_F(Commands, SoundOffSilencesEveryRefusal) {
    StartPlaced({3, 13}, {4});
    // The sound menu works only while paused, and choosing from it resumes the game, so the drops
    // that follow meet a running game.
    game().KeyPress();
    game().SoundMenu(2);
    Place(4);
    game().DropOnTable(DragSource::deck());
    game().DropOnDiscard(DragSource::deck());
    EXPECT_EQ(host().Cues(), std::vector<std::string>{});
    // Three drops give four messages, so a single drop can be refused on more than one ground.
    EXPECT_EQ(host().Events().size(), 4u) << "the messages themselves still show";
    game().KeyPress();
    game().SoundMenu(1);
    // With sound on, this one drop of the 13 on the filled box 4 gives two cues. It proves that
    // the silence above came from the switch and not from drops without a cue.
    Place(4);
    EXPECT_EQ(host().Cues(), (std::vector<std::string>{"copwhisl.wav", "obnowhs.wav"}));

    // The refusals of the removal phase too.
    StartBoard(FacesAround(5, 1, 2, 10));
    // Sound was switched on again above, so the same pause and menu choice are needed once more.
    game().KeyPress();
    game().SoundMenu(2);
    Discard(5);
    Discard(6);
    game().DropOnTable(DragSource::boxAt(9));
    EXPECT_EQ(host().Cues(), std::vector<std::string>{});
    EXPECT_EQ(host().Events().size(), 3u);
}

TEST_F(Commands, ExitGameShowsTheFarewellAndEnds) {
    for (const bool started : {false, true}) {
        if (started) {
            Start(DealOfRanks({6}));
            // A running game locks its menu, so Exit Game can be reached only after a pause.
            game().KeyPress();
        } else {
            Created();
            game().StartUp();
            host().ClearEvents();
        }
        game().GameMenu(3);
        EXPECT_EQ(host().TakeEvents(), (std::vector<HostEvent>{ev::Farewell(), ev::End()}));
        EXPECT_TRUE(game().Ended());
    }
}

// Closing the window from outside says goodbye like Exit Game, even while the
// game runs and its menu is locked, and only once.
TEST_F(Commands, CloseFromOutsideShowsTheFarewellAndEnds) {
    Start(DealOfRanks({6}));
    ASSERT_FALSE(game().MenuEnabled(Menu::Game));
    game().CloseRequested();
    EXPECT_EQ(host().TakeEvents(), (std::vector<HostEvent>{ev::Farewell(), ev::End()}));
    EXPECT_TRUE(game().Ended());
    game().CloseRequested();
    EXPECT_TRUE(host().TakeEvents().empty());
}

TEST_F(Commands, NothingHappensAfterTheEnd) {
    // The game is ended with a pair pending and while paused, so the calls below find a hidden
    // card, a removal phase and a game to resume that they could act on.
    StartBoard(FacesAround(7, 3, 3, 10));
    Discard(5);
    game().KeyPress();
    game().GameMenu(3);
    host().ClearEvents();
    // Taken after the end, so it covers what the calls below do and not the farewell itself.
    const auto before = TakeSnapshot(game());
    const std::int16_t sound = SoundOn;
    game().StartUp();
    game().GameMenu(1);
    game().GameMenu(2);
    game().GameMenu(3);
    game().AboutMenu();
    game().HelpMenu();
    game().SoundMenu(2);
    game().BackgroundClick();
    game().KeyPress();
    // From here on the engine's inner steps are called directly too, because the end must stop
    // them even when no control or menu leads to them.
    game().PauseGame();
    game().ResumeGame();
    game().NewGame(0);
    game().NewGame(1);
    game().ShuffleDeck();
    game().DealNextCard();
    game().DropOnBox(3, DragSource::deck());
    game().DropOnTable(DragSource::boxAt(9));
    game().DropOnDiscard(DragSource::boxAt(9));
    game().DropOnDiscard(DragSource::boxAt(6));
    game().ClickBox(0);
    game().CheckForMoves();
    game().GameOver(1);
    game().CelebrateWin();
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(host().CallsAfterEnd(), 0u);
    EXPECT_UNCHANGED(before, game());
    EXPECT_EQ(SoundOn, sound);
}

// Each state a new game may be started from, reached by playing.
struct From {
    std::string name;
    std::function<void(Commands&)> reach;
};

void PrintTo(const From& c, std::ostream* out) {
    *out << c.name;
}

class NewGameFrom : public Commands, public ::testing::WithParamInterface<From> {
  protected:
    // Expects the state right after the first card of a queued deal of rank 8, whatever came
    // before: empty boxes, no pair or removal phase, and the first pile picture alone.
    void ExpectFreshGame() {
        EXPECT_EQ(state().RemovalPhase, 0);
        EXPECT_EQ(state().PairPending, 0);
        EXPECT_EQ(state().BoardFull, 0);
        EXPECT_EQ(state().DealCount, 1);
        EXPECT_EQ(state().CardInHand, 1);
        EXPECT_EQ(state().DealReady, 0);
        EXPECT_EQ(state().GameInProgress, 1);
        // The games already in progress are dealt from other lists, so an 8 in the first place
        // shows that the queued deal was used and not the old one.
        EXPECT_EQ(state().DeckRank[1], 8) << "dealt from a fresh shuffle";
        for (int b = 0; b < kBoxCount; ++b) {
            const Image& box = controls().BoardLoc[b];
            EXPECT_EQ(state().BoxRank[b], 0);
            EXPECT_EQ(state().Marked[b], 0);
            EXPECT_EQ(box.picture, Picture::blank());
            EXPECT_TRUE(box.shown);
            EXPECT_FALSE(box.draggable);
        }
        EXPECT_EQ(controls().DiscardDeck.picture, Picture::blank());
        // This matters most after the twenty-card case, where cardback[3] was showing.
        for (int n = 0; n < kPileCount; ++n) {
            EXPECT_EQ(controls().cardback[n].shown, n == 0) << "pile " << n;
        }
        EXPECT_EQ(controls().Deck.picture, Picture::card(CardOf(8, 0)));
        EXPECT_SOUND(game());
    }
};

TEST_P(NewGameFrom, TheMenu) {
    GetParam().reach(*this);
    // A table without a game still has its own deal of rank 8 waiting; one in play has used its
    // deal, so another is queued.
    if (state().GameInProgress != 0) {
        table_->QueueDeal(DealOfRanks({8}));
        // Some cases leave the game running and others paused. Flipping without this test would
        // resume the paused ones and lock the menu.
        if (!Paused()) {
            game().BackgroundClick();
        }
    }
    host().ClearEvents();
    game().GameMenu(1);
    EXPECT_EQ(host().TakeEvents(), kNewGame);
    EXPECT_TRUE(Running());
    ExpectFreshGame();
}

TEST_P(NewGameFrom, DirectlyAsAYesToTheReplayQuestionDoes) {
    GetParam().reach(*this);
    if (state().GameInProgress != 0) {
        table_->QueueDeal(DealOfRanks({8}));
    }
    host().ClearEvents();
    // Called without pausing first: unlike the menu command, it has to work while the game runs.
    game().NewGame(0);
    EXPECT_EQ(host().TakeEvents(), kNewGame);
    ExpectFreshGame();
}

INSTANTIATE_TEST_SUITE_P(
    Commands, NewGameFrom,
    ::testing::Values(
        From{"NotStarted",
             [](Commands& t) {
                 t.Created(DealOfRanks({8}));
                 t.game().StartUp();
             }},
        From{"FirstCardInHand", [](Commands& t) { t.Start(DealOfRanks({6})); }},
        From{"Paused",
             [](Commands& t) {
                 t.StartPlaced({6, 6, 6}, {0, 1});
                 t.game().KeyPress();
             }},
        From{"DealTwentyWithItsOwnPilePicture",
             [](Commands& t) {
                 // Neighbouring boxes add up to ten, 1 + 9 or 2 + 8, so the loop removes all
                 // sixteen cards in eight pairs. Card 17 is then in hand, and the three placements
                 // deal 18, 19 and 20.
                 t.StartBoard({1, 9, 1, 9, 1, 9, 1, 9, 2, 8, 2, 8, 2, 8, 2, 8}, {3, 3, 3, 4});
                 for (int b = 0; b < kBoxCount; b += 2) {
                     t.Discard(b);
                     t.Discard(b + 1);
                 }
                 t.Place(0);
                 t.Place(1);
                 t.Place(2);
                 // A failed ASSERT leaves only this function; the test body still goes on, with
                 // the failure recorded.
                 ASSERT_EQ(t.state().DealCount, 20);
                 ASSERT_TRUE(t.controls().cardback[3].shown);
             }},
        From{"RemovalPhase", [](Commands& t) { t.StartBoard(FacesAround(7, 3, 3, 10)); }},
        From{"PairPending",
             [](Commands& t) {
                 t.StartBoard(FacesAround(7, 3, 3, 10));
                 t.Discard(5);
             }},
        From{"PairPendingPaused",
             [](Commands& t) {
                 t.StartBoard(FacesAround(7, 3, 3, 10));
                 t.Discard(9);
                 t.game().KeyPress();
                 // The first card of the pair is hidden, so the new game also has to show box 9
                 // again.
                 ASSERT_FALSE(t.controls().BoardLoc[9].shown);
             }}),
    [](const auto& info) { return info.param.name; });

// "Resume Game" from each state the menus can be used in: before any game it
// deals a new one exactly as "New Game" does; while paused it only lets the
// game run on, the deal, board, pending pair and pile as they were.
struct ResumeCase {
    std::string name;
    std::function<void(Commands&)> reach;
    // Picks which half of the test applies: a new deal with its events, or a silent return to the
    // same game.
    bool startsAGame;
};

void PrintTo(const ResumeCase& c, std::ostream* out) {
    *out << c.name;
}

class ResumeGameFrom : public Commands, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(ResumeGameFrom, TheMenu) {
    GetParam().reach(*this);
    ASSERT_TRUE(Paused());
    // Queued for each case, so a resume that wrongly deals again would get an 8 as its first card
    // and be noticed.
    table_->QueueDeal(DealOfRanks({8}));
    host().ClearEvents();
    const auto before = TakeSnapshot(game());
    // A copy, because the game's own state moves on with the command.
    const GameState was = state();
    game().GameMenu(2);
    EXPECT_TRUE(Running());
    // In the removal phase no card is in hand, so the deck cannot be dragged even though the game
    // runs.
    EXPECT_TRUE(game().CanDrag(DragSource::deck()) || state().RemovalPhase != 0);
    EXPECT_SOUND(game());
    // The snapshot is of no use in this branch, since a new game changes the table, so it returns
    // before the comparisons.
    if (GetParam().startsAGame) {
        EXPECT_EQ(host().TakeEvents(), kNewGame);
        EXPECT_EQ(state().GameInProgress, 1);
        EXPECT_EQ(state().DealCount, 1);
        EXPECT_EQ(state().CardInHand, 1);
        EXPECT_EQ(state().DeckRank[1], 8) << "dealt from a fresh shuffle";
        EXPECT_EQ(controls().Deck.picture, Picture::card(CardOf(8, 0)));
        return;
    }
    EXPECT_TRUE(host().Events().empty());
    EXPECT_EQ(state().DealCount, was.DealCount);
    EXPECT_EQ(state().DeckRank[1], was.DeckRank[1]) << "the same deal";
    // Paused again, the table is exactly as it was before the command.
    game().KeyPress();
    EXPECT_TRUE(Paused());
    EXPECT_UNCHANGED(before, game());
}

// Each state is paused or not yet started, as the test asserts before it uses the menu. The
// pending pair is included because its hidden card must stay hidden when the game runs on.
INSTANTIATE_TEST_SUITE_P(
    Commands, ResumeGameFrom,
    ::testing::Values(ResumeCase{"NotStarted",
                                 [](Commands& t) {
                                     t.Created(DealOfRanks({8}));
                                     t.game().StartUp();
                                 },
                                 true},
                      ResumeCase{"PausedWithTheFirstCardInHand",
                                 [](Commands& t) {
                                     t.Start(DealOfRanks({6}));
                                     t.game().BackgroundClick();
                                 },
                                 false},
                      ResumeCase{"PausedMidGame",
                                 [](Commands& t) {
                                     t.StartPlaced({6, 6, 6}, {0, 1});
                                     t.game().KeyPress();
                                 },
                                 false},
                      ResumeCase{"PausedWithAPairPending",
                                 [](Commands& t) {
                                     t.StartBoard(FacesAround(7, 3, 3, 10));
                                     t.Discard(9);
                                     t.game().KeyPress();
                                 },
                                 false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace shucks::test
