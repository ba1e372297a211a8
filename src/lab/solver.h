// SPDX-License-Identifier: MIT
// The exact solver. Which ranks a removal phase takes off is forced (every ten,
// as many r / 10 - r pairs as the scarcer rank allows, the fives two by two),
// so every line of play passes through the same board ranks at the same deal
// positions; the player only chooses which kind of box each card sits in. The
// search therefore goes from one end of a removal phase to the next, over the
// ways the survivors can be spread across the kinds, searching each such
// position once per deal.
#pragma once

#include <cstdint>
#include <vector>

#include "lab/model.h"

namespace shucks::lab {

struct Solution {
    bool won = false;
    std::uint64_t states = 0;  // distinct positions searched
    std::vector<Step> line;    // when asked for and won: every step from the first card on
};

// Keeps its visited set between deals, so that one solver per thread solves
// many deals without allocating.
class Solver {
  public:
    Solver();
    Solution Solve(const RankDeal& deal, bool wantLine = false);

    // The deal's course, the same for every line of play: where each removal
    // phase happens and what it leaves. Public for the tests.
    struct Level {
        int placed = 0;                     // deal position after the removal phase
        std::array<int, 11> fresh{};        // number cards per rank dealt in the fill before it
        std::array<int, 3> faces{};         // face cards per role kind dealt in that fill
        std::array<int, 11> survivors{};    // cards per rank on the board after it
        std::array<int, 3> cap{};           // most number cards each role kind may then hold
        std::array<int, 11> nextRemoval{};  // first later level that takes off a card of a rank
    };
    struct Course {
        bool blocked = false;       // some fill leaves nothing to remove: no line survives it
        std::vector<Level> levels;  // levels[0] is the empty board; the last one wins
    };
    static Course CourseOf(const RankDeal& deal);

  private:
    struct Frame;
    bool Search(int level, const Position& p);
    bool Spread(Frame& f, int i);
    // Inserts the key; false when it was already there in this solve.
    bool Visit(std::uint64_t key);
    void Grow();

    const RankDeal* deal_ = nullptr;
    Course course_;
    // minCap_[level][h][k]: the least cap of role kind k over levels level .. h - 1.
    std::vector<std::array<std::array<std::int8_t, 3>, 64>> minCap_;
    std::vector<Position> path_;  // positions after each removal phase, innermost first
    std::uint64_t states_ = 0;

    // Open addressing; a slot holds the key and, in its top bits, the number
    // of the solve that wrote it, so a new solve needs no clearing.
    std::vector<std::uint64_t> slots_;
    std::uint64_t used_ = 0;
    std::uint64_t generation_ = 0;
};

// The steps that lead from `from` (a position between removal phases) to
// `to`, the position after the next removal phase; or, when the deal runs
// out first, to its end. `to` must be a successor the solver found.
std::vector<Step> StepsBetween(const RankDeal& deal, const Position& from, const Position* to);

}  // namespace shucks::lab
