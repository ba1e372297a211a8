// SPDX-License-Identifier: MIT
// The model against the real game: from positions reached by random play,
// every move the table allows must lead where the model says, and the model
// must offer nothing the table does not.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/game.h"
#include "lab/model.h"
#include "lab/parse.h"

namespace shucks::lab::testing {
namespace {

// Compares two sets of 64-bit keys at each position of ten seeded deals: where the real game goes
// when box drops and discards are tried, and where the model's successors lead. A Table replays a
// move history on a fresh Game, and Where() turns the state it reaches into a key. TableSteps
// builds one Table per candidate, while ModelKey gives the model's side the same keys and the same
// won and lost marks. QuietHost answers message boxes and keeps their titles, by which Where()
// recognises a finished game. Each round ends by adding idle moves and one randomly picked step to
// the history.
class QuietHost final : public Host {
  public:
    std::vector<std::string> titles;

    void PlayCue(std::string_view) override {}
    std::int16_t ShowMessage(std::string_view, std::string_view title, std::int16_t type) override {
        titles.emplace_back(title);
        // No declines a yes/no question such as the one asked after a loss; Yes could start
        // another deal and replace the board under test.
        return type == msg::YesNo ? msg::No : msg::Ok;
    }
    void SetBusyCursor(bool) override {}
    void RepaintDeck() override {}
    void ShowVictory() override {}
    void ShowFarewell() override {}
    void ShowAbout() override {}
    void ShowHelp() override {}
    void EndProgram() override {}
};

// These marks share a set with position keys, so no Key() may ever equal either of them.
constexpr std::uint64_t kWon = std::uint64_t{1} << 60;
constexpr std::uint64_t kLost = std::uint64_t{1} << 61;

// A game on `cards` after the moves so far, rebuilt from the start each time
// (the game cannot be copied).
struct Table {
    QuietHost host;
    ScriptedSource rng;
    FixedClock clock;
    // Declared last so that it is destroyed first, before the host, source and clock it was built
    // on.
    std::unique_ptr<Game> game;

    Table(const Cards& cards, const std::vector<Move>& moves) {
        const auto draws = DrawsForDeal(cards);
        // The draws that reproduce this deal are queued before the game runs, so that its shuffle
        // has them to take.
        rng.Append(std::vector<double>(draws.begin(), draws.end()));
        game = std::make_unique<Game>(host, rng, clock);
        game->StartUp();
        game->GameMenu(1);
        for (const Move& m : moves) {
            Apply(m);
        }
    }

    // As the window would: moves the controls rule out do nothing.
    void Apply(const Move& m) {
        switch (m.type) {
            case Move::Type::DropOnBox:
                if (game->CanDrag(DragSource::deck())) {
                    game->DropOnBox(m.box, DragSource::deck());
                }
                break;
            case Move::Type::DropOnTable:
                if (game->CanDrag(DragSource::deck())) {
                    game->DropOnTable(DragSource::deck());
                }
                break;
            case Move::Type::DiscardBox:
                if (game->CanDrag(DragSource::boxAt(m.box))) {
                    game->DropOnDiscard(DragSource::boxAt(m.box));
                }
                break;
            case Move::Type::DiscardDeck:
                if (game->CanDrag(DragSource::deck())) {
                    game->DropOnDiscard(DragSource::deck());
                }
                break;
            case Move::Type::ClickBox:
                if (game->CanClickBox(m.box)) {
                    game->ClickBox(m.box);
                }
                break;
            default:
                break;
        }
    }

    bool Pending() const { return game->State().PairPending == 1; }

    // The model's key of where the game stands, or kWon / kLost.
    std::uint64_t Where() const {
        // A finished game is known only by its message title, so titles are checked before the
        // board. They are never cleared, so a win or loss stays one whatever moves follow.
        for (const auto& t : host.titles) {
            if (t == "Unbelievable") {
                return kWon;
            }
            if (t == "Wimp Meter") {
                return kLost;
            }
        }
        const GameState& s = game->State();
        if (s.RemovalPhase == 1) {
            return PositionOfBoard(s.BoxRank, s.DealCount, true).Key();
        }
        // While dealing, DealCount includes the card still in hand. With four cards placed and a
        // fifth in hand it is 5, and the position has 4 cards dealt.
        return PositionOfBoard(s.BoxRank, s.DealCount - 1, false).Key();
    }
};

Move Make(Move::Type type, int box = 0) {
    Move m;
    m.type = type;
    m.box = box;
    return m;
}

// Won and lost positions collapse to one mark each, as in Table::Where(), because the game's side
// cannot tell one finished board from another.
std::uint64_t ModelKey(const RankDeal& deal, const Position& p) {
    switch (Judge(deal, p)) {
        case Verdict::Won:
            return kWon;
        case Verdict::Lost:
            return kLost;
        case Verdict::Open:
            break;
    }
    return p.Key();
}

// Every sequence of moves that changes the position, with where it leads.
std::vector<std::pair<std::vector<Move>, std::uint64_t>> TableSteps(
    const Cards& cards, const std::vector<Move>& history) {
    std::vector<std::pair<std::vector<Move>, std::uint64_t>> steps;
    const Table here(cards, history);
    const std::uint64_t now = here.Where();
    // Returns true only when the moves leave a pair half chosen, which is no step yet and is not
    // recorded. Moves that were refused leave the key as it was and are dropped as well.
    const auto tryMoves = [&](const std::vector<Move>& extra) {
        std::vector<Move> all = history;
        all.insert(all.end(), extra.begin(), extra.end());
        const Table t(cards, all);
        if (t.Pending()) {
            return true;
        }
        if (t.Where() != now) {
            steps.emplace_back(extra, t.Where());
        }
        return false;
    };
    // While dealing, only placing the card in hand can change the position, so one drop per box
    // covers everything.
    if (here.game->State().RemovalPhase == 0) {
        for (int b = 0; b < kBoxCount; ++b) {
            tryMoves({Make(Move::Type::DropOnBox, b)});
        }
        return steps;
    }
    for (int a = 0; a < kBoxCount; ++a) {
        const Move first = Make(Move::Type::DiscardBox, a);
        if (!tryMoves({first})) {
            continue;
        }
        // Reached only when the first discard waits for a partner. Every box is tried as the
        // second card and the game itself rules out the wrong ones. A pair that works from both
        // ends is listed twice; the test's sets merge the two.
        for (int m = 0; m < kBoxCount; ++m) {
            tryMoves({first, Make(Move::Type::DiscardBox, m)});
        }
    }
    return steps;
}

TEST(Model, OffersExactlyTheMovesOfTheGame) {
    SplitMixSource chance(2024);
    int removalChecks = 0;
    for (int seed = 0; seed < 10; ++seed) {
        const Cards cards = DealForSeed(seed * 37 + 5);
        const RankDeal deal = RankDeal::FromCards(cards);
        std::vector<Move> history;
        // The guard caps a deal at 200 rounds in case play reaches neither a win nor a loss.
        for (int guard = 0; guard < 200; ++guard) {
            const Table table(cards, history);
            const std::uint64_t where = table.Where();
            if (where == kWon || where == kLost) {
                break;
            }
            const GameState& s = table.game->State();
            const Position p =
                PositionOfBoard(s.BoxRank, s.RemovalPhase == 1 ? s.DealCount : s.DealCount - 1,
                                s.RemovalPhase == 1);
            ASSERT_EQ(Judge(deal, p), Verdict::Open) << Describe(p);
            std::set<std::uint64_t> model;
            ForEachSuccessor(deal, p, [&](const Step&, const Position& next) {
                model.insert(ModelKey(deal, next));
                return false;
            });
            const auto steps = TableSteps(cards, history);
            std::set<std::uint64_t> game;
            for (const auto& step : steps) {
                game.insert(step.second);
            }
            ASSERT_EQ(model, game) << "seed " << seed << " at " << Describe(p);
            removalChecks += s.RemovalPhase;
            // An open position must have a way on, and the random pick below would index an empty
            // vector otherwise.
            ASSERT_FALSE(steps.empty());

            // Moves that must not change the position: drops on the table
            // and the discard pile, clicks, and a pair started then cancelled.
            std::vector<Move> idle = {Make(Move::Type::DropOnTable), Make(Move::Type::DiscardDeck),
                                      Make(Move::Type::ClickBox, guard % kBoxCount)};
            if (s.RemovalPhase == 1) {
                for (int a = 0; a < kBoxCount; ++a) {
                    // Ranks 1 to 9 need a partner, so discarding one can leave a pair pending; 0
                    // is an empty box. The break keeps it to one attempt.
                    if (s.BoxRank[a] >= 1 && s.BoxRank[a] < 10 &&
                        table.game->CanDrag(DragSource::boxAt(a))) {
                        idle.push_back(Make(Move::Type::DiscardBox, a));
                        break;
                    }
                }
            }
            std::vector<Move> tried = history;
            tried.insert(tried.end(), idle.begin(), idle.end());
            Table after(cards, tried);
            if (after.Pending()) {
                // Any box that takes a click will do, since a click away from the pair cancels it.
                for (int c = 0; c < kBoxCount; ++c) {
                    if (after.game->CanClickBox(c)) {
                        tried.push_back(Make(Move::Type::ClickBox, c));
                        break;
                    }
                }
            }
            const Table settled(cards, tried);
            ASSERT_FALSE(settled.Pending());
            ASSERT_EQ(settled.Where(), where) << "seed " << seed;

            // Next() must stay below 1 for the index to be in range: 0.5 with 7 steps gives 3.
            const auto& pick = steps[static_cast<std::size_t>(chance.Next() * steps.size())];
            // The idle moves stay in the history, so later rounds also start from games that went
            // through refusals and cancelled pairs. The pick was found without them, but still
            // applies because the position was just shown to be unchanged.
            history = tried;
            history.insert(history.end(), pick.first.begin(), pick.first.end());
        }
    }
    // RemovalPhase adds 1 for each removal position compared; without this floor the test could
    // pass having hardly tried any pairs.
    EXPECT_GT(removalChecks, 10);
}

}  // namespace
}  // namespace shucks::lab::testing
