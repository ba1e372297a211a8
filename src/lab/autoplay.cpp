// SPDX-License-Identifier: MIT
#include "lab/autoplay.h"

namespace shucks::lab {

namespace {

// Deal position of the next face card for role kind k at or after `from`, or
// past the end when none is left.
int NextFace(const RankDeal& deal, int kind, int from) {
    for (int i = from; i < deal.length; ++i) {
        if (deal.rank[i] > 10 && static_cast<int>(KindOfFace(deal.rank[i])) == kind) {
            return i;
        }
    }
    return deal.length + 1;
}

int FreeRoleBoxes(const Position& p) {
    return Free(p.set[0]) + Free(p.set[1]) + Free(p.set[2]);
}

}  // namespace

AutoGame PlayAutomatically(const RankDeal& deal) {
    AutoGame game;
    Position p;
    p.set.fill(Tables().empty);
    for (;;) {
        const Verdict v = Judge(deal, p);
        if (v != Verdict::Open) {
            game.won = v == Verdict::Won;
            return game;
        }
        bool chosen = false;
        Step best;
        Position bestNext;
        int bestScore = 0;
        ForEachSuccessor(deal, p, [&](const Step& step, const Position& next) {
            int score = 0;
            if (step.type == Step::Type::Place) {
                score = step.first == Kind::Centre
                            ? 1000
                            : NextFace(deal, static_cast<int>(step.first), p.placed + 1);
            } else {
                score = FreeRoleBoxes(next);
            }
            if (!chosen || score > bestScore) {
                chosen = true;
                best = step;
                bestNext = next;
                bestScore = score;
            }
            return false;
        });
        if (!chosen) {
            return game;  // cannot happen: an open position always has a move
        }
        game.line.push_back(best);
        p = bestNext;
    }
}

}  // namespace shucks::lab
