// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <unordered_set>

#include "brute_force.h"
#include "lab/autoplay.h"
#include "lab/line_of_play.h"
#include "lab/model.h"
#include "lab/solver.h"
#include "lab_support.h"

namespace shucks::lab::testing {
namespace {

// Memoised search over single steps: exact, and blind to the solver's
// reasoning about removal phases, but slow; gives up after `budget` states.
struct StepSearch {
    // Held by reference, so the deal must outlive the search.
    const RankDeal& deal;
    std::uint64_t budget;
    // Keys stay here once entered. A position met again returns false: a win would already have
    // ended the search, so its first visit either failed or is still in progress further up the
    // recursion.
    std::unordered_set<std::uint64_t> seen;
    // Once set, a false from Wins means unknown rather than lost, so callers check this flag
    // before using the verdict.
    bool exhausted = false;

    // Depth-first: a position wins if one of its successors does. Judge runs before the
    // bookkeeping, so decided positions are neither stored nor charged to the budget.
    bool Wins(const Position& p) {
        switch (Judge(deal, p)) {
            case Verdict::Won:
                return true;
            case Verdict::Lost:
                return false;
            case Verdict::Open:
                break;
        }
        if (exhausted || !seen.insert(p.Key()).second) {
            return false;
        }
        // The size is tested after the insertion: with a budget of 40000, the 40001st open
        // position gives up.
        if (seen.size() > budget) {
            exhausted = true;
            return false;
        }
        return ForEachSuccessor(deal, p,
                                [this](const Step&, const Position& next) { return Wins(next); });
    }
};

Position Start() {
    Position p;
    p.set.fill(Tables().empty);
    return p;
}

TEST(Solver, AgreesWithBruteForceOnShortDeals) {
    // Face cards first: both verdicts occur and the brute force finishes.
    int compared[2] = {0, 0};
    Solver solver;
    for (int seed = 0; seed < 60; ++seed) {
        for (const int faces : {8, 10}) {
            const auto ranks = FacesFirst(seed, faces);
            for (const int length : {20, 26, 32}) {
                // Brute force stops at its limit of 50000; an unfinished run has no verdict to
                // compare, so that deal is skipped.
                const BruteResult brute = BruteForce(ranks, length, 50000);
                if (!brute.finished) {
                    continue;
                }
                const Solution s = solver.Solve(RankDeal::FromRanks(ranks, length));
                ASSERT_EQ(s.won, brute.won)
                    << "seed " << seed << ", faces first " << faces << ", length " << length;
                ++compared[brute.won ? 1 : 0];
            }
        }
    }
    // Skipped deals could leave the loop with little to check, or with one verdict only. Of at
    // most 60 * 2 * 3 = 360 comparisons, 30 must be losses and 30 wins.
    EXPECT_GE(compared[0], 30);
    EXPECT_GE(compared[1], 30);
}

TEST(Solver, AgreesWithBruteForceOnTheFirstCardsOfSeededDeals) {
    Solver solver;
    int compared = 0;
    for (int seed = 0; seed < 100; ++seed) {
        const auto deal = RankDeal::FromCards(DealForSeed(seed));
        for (const int length : {16, 17, 22, 28}) {
            const BruteResult brute = BruteForce(deal.rank, length, 100000);
            if (!brute.finished) {
                continue;
            }
            const Solution s = solver.Solve(RankDeal::FromRanks(deal.rank, length));
            ASSERT_EQ(s.won, brute.won) << "seed " << seed << ", length " << length;
            ++compared;
        }
    }
    // At most 100 * 4 = 400 deals are compared; at least half must finish.
    EXPECT_GE(compared, 200);
}

TEST(Solver, AgreesWithStepSearchOnWholeDeals) {
    Solver solver;
    int compared[2] = {0, 0};
    for (int seed = 0; seed < 60; ++seed) {
        const auto deal = RankDeal::FromCards(DealForSeed(seed));
        // A new search for each deal, since the stored keys describe positions of one deal only.
        StepSearch search{deal, 40000, {}};
        const bool won = search.Wins(Start());
        if (search.exhausted) {
            continue;
        }
        ASSERT_EQ(solver.Solve(deal).won, won) << "seed " << seed;
        ++compared[won ? 1 : 0];
    }
    EXPECT_GE(compared[0], 3);
    EXPECT_GE(compared[1], 20);
}

// Each step of a line must be one the rules offer at that point, and the
// line must end the deal won.
void ExpectLegalWinningLine(const RankDeal& deal, const std::vector<Step>& line, int seed) {
    Position p = Start();
    for (std::size_t i = 0; i < line.size(); ++i) {
        // The position before each step must still be open, so a line that runs on past a win or a
        // loss fails here.
        ASSERT_EQ(Judge(deal, p), Verdict::Open) << "seed " << seed << ", step " << i;
        bool found = false;
        ForEachSuccessor(deal, p, [&](const Step& step, const Position& next) {
            if (step == line[i]) {
                p = next;
                found = true;
            }
            return found;
        });
        // Without a match p has not moved, so the message shows the position where the line left
        // the rules.
        ASSERT_TRUE(found) << "seed " << seed << ", step " << i << " at " << Describe(p);
    }
    EXPECT_EQ(Judge(deal, p), Verdict::Won) << "seed " << seed;
}

TEST(Solver, WinningLinesWinThroughTheGame) {
    Solver solver;
    int wins = 0;
    for (int seed = 0; seed < 300; ++seed) {
        const auto cards = DealForSeed(seed);
        const auto deal = RankDeal::FromCards(cards);
        const Solution s = solver.Solve(deal, true);
        if (!s.won) {
            EXPECT_TRUE(s.line.empty());
            continue;
        }
        ++wins;
        ExpectLegalWinningLine(deal, s.line, seed);
        const auto moves = MovesForLine(cards, s.line);
        ASSERT_TRUE(moves.has_value()) << "seed " << seed;
        // The replay goes through the game itself, so a mistake shared by the solver and the lab's
        // rules would still show up.
        const ScriptRun run = RunScript(DealLine(seed) + Join(*moves));
        EXPECT_EQ(run.result.wins, 1) << "seed " << seed << "\n" << run.out;
        EXPECT_EQ(run.result.losses, 0) << "seed " << seed;
        // A win alone would not reveal a move turned away on the road to it, so the output is
        // searched as well.
        EXPECT_EQ(run.out.find("ignored"), std::string::npos) << "seed " << seed;
        EXPECT_EQ(run.out.find("Moron ALERT Box"), std::string::npos) << "seed " << seed;
    }
    EXPECT_GE(wins, 100);
}

TEST(AutoPlayer, EndsEachGameAsTheGameDoes) {
    int won = 0;
    for (int seed = 0; seed < 200; ++seed) {
        const auto cards = DealForSeed(seed);
        const AutoGame game = PlayAutomatically(RankDeal::FromCards(cards));
        const auto moves = MovesForLine(cards, game.line);
        ASSERT_TRUE(moves.has_value()) << "seed " << seed;
        const ScriptRun run = RunScript(DealLine(seed) + Join(*moves));
        // Together with the losses below, this demands exactly one finished game: a line that
        // stops early gives 0 and 0 and fails.
        EXPECT_EQ(run.result.wins, game.won ? 1 : 0) << "seed " << seed << "\n" << run.out;
        EXPECT_EQ(run.result.losses, game.won ? 0 : 1) << "seed " << seed << "\n" << run.out;
        won += game.won ? 1 : 0;
    }
    // Perfect play wins far more often; the automatic player is no solver.
    Solver solver;
    int perfect = 0;
    // The same 200 seeds as above, so the two win counts can be compared directly.
    for (int seed = 0; seed < 200; ++seed) {
        perfect += solver.Solve(RankDeal::FromCards(DealForSeed(seed))).won ? 1 : 0;
    }
    EXPECT_GT(won, 0);
    EXPECT_GT(perfect, won);
}

TEST(Solver, ReusedSolverGivesTheSameAnswers) {
    // The visited set is kept between deals; answers must not depend on it.
    Solver reused;
    for (int seed = 0; seed < 100; ++seed) {
        const auto deal = RankDeal::FromCards(DealForSeed(seed));
        Solver fresh;
        const Solution a = reused.Solve(deal);
        const Solution b = fresh.Solve(deal);
        EXPECT_EQ(a.won, b.won) << "seed " << seed;
        // Equal verdicts could hide leftovers from earlier deals; equal state counts show that
        // both searches did the same amount of work. From seed 1 on, the reused solver has earlier
        // deals behind it.
        EXPECT_EQ(a.states, b.states) << "seed " << seed;
    }
}

}  // namespace
}  // namespace shucks::lab::testing
