// SPDX-License-Identifier: MIT
// Whole games, checked after every step.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "test_util.h"

namespace shucks::test {
namespace {

using WholeGame = TableTest;

// Plays complete games through AutoStep or chosen placements and checks the invariants as they go.
// The first two tests use built decks and read the ending from the host's event list; the last one
// runs real shuffles back to back and collects the endings in a callback. A game closes with a
// Yes/No question asked inside the final move, so its answer has to be set up before play begins.
std::size_t CountMessages(const std::vector<HostEvent>& events) {
    std::size_t n = 0;
    for (const auto& e : events) {
        n += e.kind == HostEvent::Kind::Message ? 1 : 0;
    }
    return n;
}

TEST_F(WholeGame, PlayedToAWin) {
    for (const Deal& deal : {WinningDeal(), WinningDealEndingOnAKing()}) {
        Start(deal);
        host().QueueAnswer(msg::No);
        int steps = 0;
        while (AutoStep(game())) {
            // The bound turns a game that never ends into a failure. The first deal should take 52
            // placements and 40 removal drops, 92 steps; the second leaves three tens on the board
            // and takes 89.
            ASSERT_LT(++steps, kStepLimit);
            EXPECT_SOUND(game());
        }
        EXPECT_TRUE(game().Ended());
        // DealCount is the 1-based place of the card in hand, so 53 means that the last card has
        // been placed.
        EXPECT_EQ(state().DealCount, 53);
        EXPECT_EQ(CountMessages(host().Events()), 1u) << "only the final question";
        ASSERT_GE(host().Events().size(), 3u);
        EXPECT_EQ(host().Events().end()[-3].title, "Unbelievable");
        EXPECT_EQ(host().Events().back(), ev::End());
        EXPECT_GT(steps, kDeckSize) << "every card placed, and removals between";
    }
}

struct LongLoss {
    std::string name;
    std::vector<int> then;   // ranks dealt after a first board that clears
    std::vector<int> boxes;  // where they go; empty: the simple player decides
    std::string reason;
};

void PrintTo(const LongLoss& c, std::ostream* out) {
    *out << c.name;
}

// TableTest supplies the table helpers and WithParamInterface supplies GetParam.
class WholeLostGame : public TableTest, public ::testing::WithParamInterface<LongLoss> {};

TEST_P(WholeLostGame, PlayedToItsEnd) {
    const LongLoss& c = GetParam();
    // Four 1+9 pairs and four 2+8 pairs: sixteen number cards that fill the board and leave
    // nothing behind, so the cards in `then` meet an empty board.
    std::vector<int> ranks{1, 9, 1, 9, 1, 9, 1, 9, 2, 8, 2, 8, 2, 8, 2, 8};
    ranks.insert(ranks.end(), c.then.begin(), c.then.end());
    Start(DealOfRanks(ranks));
    host().QueueAnswer(msg::No);
    // The first board fills, clears completely, and dealing resumes.
    for (int steps = 0; state().DealCount <= 16; ++steps) {
        ASSERT_LT(steps, kStepLimit);
        ASSERT_TRUE(AutoStep(game()));
        EXPECT_SOUND(game());
    }
    ASSERT_EQ(state().RemovalPhase, 0);
    // In the King case 3, 3, 4, 4 go to the corners 0, 3, 12 and 15, and the King that follows
    // finds all its boxes taken.
    for (const int b : c.boxes) {
        Place(b);
        EXPECT_SOUND(game());
    }
    // Only the case without boxes plays on here. In the others the face card in hand has no free
    // box, so AutoStep returns false at once.
    for (int steps = 0; AutoStep(game()); ++steps) {
        ASSERT_LT(steps, kStepLimit);
        EXPECT_SOUND(game());
    }
    ASSERT_TRUE(game().Ended());
    EXPECT_EQ(CountMessages(host().Events()), 1u);
    const auto& events = host().Events();
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.end()[-3], ev::Message(c.reason + "\r\nCan you stand another thrashing",
                                            "Wimp Meter", msg::YesNo));
}

// The first case fills the board with twelve face cards and 3, 3, 4, 4, where no two cards add up
// to ten (6, 7 and 8 are the possible sums).
INSTANTIATE_TEST_SUITE_P(
    WholeGame, WholeLostGame,
    ::testing::Values(
        LongLoss{"NothingToRemove",
                 {13, 13, 13, 13, 12, 12, 12, 12, 11, 11, 11, 11, 3, 3, 4, 4},
                 {},
                 "No Cards can be removed!"},
        LongLoss{"King", {3, 3, 4, 4, 13}, {0, 3, 12, 15}, "That King has no where to go!"},
        LongLoss{"Queen", {3, 3, 4, 4, 12}, {1, 2, 13, 14}, "That Queen has no where to go!"},
        LongLoss{"Jack", {3, 3, 4, 4, 11}, {4, 7, 8, 11}, "That Jack has no where to go!"}),
    [](const auto& info) { return info.param.name; });

// Many real deals in a row, each new game started by a Yes: the simple player
// only makes legal moves, so nothing may ever be refused, every step must
// leave a sound game, and every game must end with one of the five questions.
TEST_F(WholeGame, RealDealsBackToBack) {
    constexpr int kGames = 300;
    FakeHost host;
    SplitMixSource rng;
    FixedClock clock;
    Game game(host, rng, clock);
    game.StartUp();
    std::map<std::string, int> endings;
    int seed = 0;
    // The seed rides on the fraction of a second. Adding 0.5 aims at the middle of the seed's
    // slice, so rounding cannot tip it into a neighbour; the whole hours only vary the time of
    // day.
    const auto clockFor = [](int s) { return 3600.0 * (s % 24) + (s + 0.5) / kSeedCount; };
    clock.Set(clockFor(seed));
    // The clock must move on inside the callback, because the Yes answer starts the next game
    // within the same AutoStep call.
    host.onEvent = [&](const HostEvent& e) {
        if (e.kind == HostEvent::Kind::Message && e.type == msg::YesNo) {
            endings[e.title + ": " + e.text.substr(0, e.text.find('\r'))]++;
            clock.Set(clockFor(++seed));
        }
    };
    host.SetDefaultAnswer(msg::Yes);
    game.GameMenu(1);
    int steps = 0;
    while (seed < kGames) {
        // Taken before the step, since a step that ends the game raises seed.
        const int current = seed;
        // With the first card in hand the deck is freshly shuffled. DeckCard counts from 1 and the
        // expected deal from 0, hence p - 1.
        if (game.State().DealCount == 1) {
            const Deal expected = DealForSeed(current);
            for (int p = 1; p <= kDeckSize; ++p) {
                ASSERT_EQ(game.State().DeckCard[p], expected[p - 1]) << "seed " << current;
            }
        }
        ASSERT_TRUE(AutoStep(game)) << "stuck in game " << current;
        ASSERT_LT(++steps, kGames * kStepLimit) << "a game does not end";
        const auto violations = CheckInvariants(game);
        ASSERT_TRUE(violations.empty()) << "game " << current << "\n" << JoinViolations(violations);
        for (const auto& e : host.TakeEvents()) {
            ASSERT_TRUE(e.kind != HostEvent::Kind::Message || e.type == msg::YesNo)
                << "refused a legal move in game " << current << ": " << Describe(e);
        }
    }
    int total = 0;
    for (const auto& [ending, n] : endings) {
        total += n;
        EXPECT_TRUE(ending.starts_with("Wimp Meter: ") || ending.starts_with("Unbelievable: "))
            << ending;
    }
    EXPECT_EQ(total, kGames);
    // The last question was answered Yes too, so one more game is already under way.
    EXPECT_FALSE(game.Ended());
    EXPECT_EQ(host.UnscriptedQuestions(), 0u);
}

}  // namespace
}  // namespace shucks::test
