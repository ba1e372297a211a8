// SPDX-License-Identifier: MIT
// Input the window should never send, or sends from controls that cannot
// react: the engine refuses it without a message and without a change.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "test_util.h"

namespace shucks::test {
namespace {

// Runs one test per entry of a case table: reach brings a table into a certain phase, and input
// then sends the engine one thing it has to ignore. The test body drops the events that reaching
// the phase caused, takes a snapshot, sends the input, and expects no event and an unchanged game.
// The small functions below are the phases, some built on others, and the name of a case becomes
// part of its test name, so it must be unique and hold only letters, digits or underscores.
struct BadInput {
    std::string name;
    std::function<void(TableTest&)> reach;
    std::function<void(Game&)> input;
};

// GoogleTest finds this by argument lookup and prints the case's name in failures instead of the
// raw bytes of the struct.
void PrintTo(const BadInput& c, std::ostream* out) {
    *out << c.name;
}

// WithParamInterface adds only the parameter, because the fixture already brings the test base
// class.
class BadInputs : public TableTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputs, ChangeNothing) {
    GetParam().reach(*this);
    host().ClearEvents();
    const auto before = TakeSnapshot(game());
    GetParam().input(game());
    EXPECT_EQ(host().TakeEvents(), std::vector<HostEvent>{});
    EXPECT_UNCHANGED(before, game());
}

// Three ranks but two boxes: boxes 5 and 6 are filled and a card is left in hand for the deck
// drops.
void Dealing(TableTest& t) {
    t.StartPlaced({2, 3, 4}, {5, 6});
}
void Paused(TableTest& t) {
    Dealing(t);
    t.game().KeyPress();
}
void Removing(TableTest& t) {
    t.StartBoard(FacesAround(7, 3, 3, 10));
}
// Box 5 is hidden as the first card of a pair; the cases then use box 6 as its marked partner and
// box 10 as an unmarked box.
void Pending(TableTest& t) {
    Removing(t);
    t.Discard(5);
}
// The window as created, before its start-up has run.
void Created(TableTest& t) {
    t.table_ = std::make_unique<ScriptedTable>(DealOfRanks({7}));
}

DragSource Box(int b) {
    return DragSource::boxAt(b);
}
const DragSource kDeck = DragSource::deck();
// Default-built, so it names neither the deck nor a box.
const DragSource kOther{};

// Boxes run from 0 to 15, so -1 and 16 are the nearest numbers off the board, while -32768 and 99
// lie far outside.
INSTANTIATE_TEST_SUITE_P(
    Engine, BadInputs,
    ::testing::Values(
        BadInput{"BoxIndexBelowTheBoard", Dealing, [](Game& g) { g.DropOnBox(-1, kDeck); }},
        BadInput{"BoxIndexPastTheBoard", Dealing, [](Game& g) { g.DropOnBox(16, kDeck); }},
        BadInput{"BoxIndexFarOff", Dealing, [](Game& g) { g.DropOnBox(-32768, kDeck); }},
        BadInput{"BoardBoxDroppedOnABoxWhileDealing", Dealing,
                 [](Game& g) { g.DropOnBox(9, Box(5)); }},
        BadInput{"UnknownControlDroppedOnABox", Dealing, [](Game& g) { g.DropOnBox(9, kOther); }},
        BadInput{"UndraggableBoxDroppedOnTheDiscardPile", Dealing,
                 [](Game& g) { g.DropOnDiscard(Box(5)); }},
        BadInput{"BoxPastTheBoardDroppedOnTheDiscardPile", Dealing,
                 [](Game& g) { g.DropOnDiscard(Box(16)); }},
        BadInput{"UnknownControlDroppedOnTheTable", Dealing,
                 [](Game& g) { g.DropOnTable(kOther); }},
        BadInput{"UndraggableBoxDroppedOnTheTable", Dealing,
                 [](Game& g) { g.DropOnTable(Box(6)); }},
        BadInput{"ClickPastTheBoard", Removing, [](Game& g) { g.ClickBox(16); }},
        BadInput{"ClickBelowTheBoard", Removing, [](Game& g) { g.ClickBox(-1); }},
        BadInput{"PausedCardDroppedOnABox", Paused, [](Game& g) { g.DropOnBox(9, kDeck); }},
        BadInput{"PausedCardDroppedOnTheTable", Paused, [](Game& g) { g.DropOnTable(kDeck); }},
        BadInput{"PausedCardDroppedOnTheDiscardPile", Paused,
                 [](Game& g) { g.DropOnDiscard(kDeck); }},
        BadInput{"HiddenCardDroppedOnTheDiscardPile", Removing,
                 [](Game& g) { g.DropOnDiscard(kDeck); }},
        BadInput{"FaceCardDroppedOnTheDiscardPile", Removing,
                 [](Game& g) { g.DropOnDiscard(Box(0)); }},
        BadInput{"BoxPastTheBoardDuringRemoval", Removing,
                 [](Game& g) { g.DropOnDiscard(Box(99)); }},
        BadInput{"HiddenFirstCardDroppedAgain", Pending, [](Game& g) { g.DropOnDiscard(Box(5)); }},
        BadInput{"UnmarkedBoxWhileAPairIsPending", Pending,
                 [](Game& g) { g.DropOnDiscard(Box(10)); }},
        BadInput{"ClickOnTheHiddenFirstCard", Pending, [](Game& g) { g.ClickBox(5); }},
        BadInput{"ClickOnAMarkedPartner", Pending, [](Game& g) { g.ClickBox(6); }},
        BadInput{"UnknownGameMenuItemBeforeAnyGame",
                 [](TableTest& t) {
                     // Start-up has to run here, unlike in the last cases, so that the menu is
                     // open and only the item number 9 is wrong. The events of start-up are
                     // cleared by the test body.
                     Created(t);
                     t.game().StartUp();
                 },
                 [](Game& g) { g.GameMenu(9); }},
        BadInput{"EmptyCardDroppedOnABoxBeforeStartUp", Created,
                 [](Game& g) { g.DropOnBox(5, kDeck); }},
        BadInput{"EmptyCardDroppedOnTheTableBeforeStartUp", Created,
                 [](Game& g) { g.DropOnTable(kDeck); }},
        BadInput{"EmptyCardDroppedOnTheDiscardPileBeforeStartUp", Created,
                 [](Game& g) { g.DropOnDiscard(kDeck); }},
        BadInput{"MenuBeforeStartUp", Created, [](Game& g) { g.GameMenu(1); }},
        BadInput{"PauseToggleBeforeStartUp", Created, [](Game& g) { g.KeyPress(); }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace shucks::test
