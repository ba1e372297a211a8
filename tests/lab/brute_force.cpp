// SPDX-License-Identifier: MIT
#include "brute_force.h"

namespace shucks::lab::testing {

namespace {

using Board = std::array<int, 16>;

// Searches depth first for a way to place the first `length` cards. Deal places a card,
// AfterPlacing carries on dealing until the board is full, Remove tries the removals, and
// AfterRemoving returns to Deal once nothing more can go. A board is 16 ranks with 0 for an empty
// box; branches work on copies, so stepping back needs no undo and only the node count is shared.
constexpr std::array<std::array<int, 4>, 4> kKinds{{
    {0, 3, 12, 15},  // Kings
    {1, 2, 13, 14},  // Queens
    {4, 7, 8, 11},   // Jacks
    {5, 6, 9, 10},   // number cards only
}};

bool Removable(const Board& board) {
    std::array<int, 11> count{};
    for (const int r : board) {
        if (r >= 1 && r <= 10) {
            ++count[r];
        }
    }
    // A ten goes alone, but a five needs a second five. The loop below therefore stops at 4, where
    // r and 10 - r still differ.
    if (count[10] > 0 || count[5] > 1) {
        return true;
    }
    for (int r = 1; r <= 4; ++r) {
        if (count[r] > 0 && count[10 - r] > 0) {
            return true;
        }
    }
    return false;
}

struct Search {
    const std::array<std::int8_t, 52>& ranks;
    int length;
    std::uint64_t budget;
    std::uint64_t nodes = 0;

    // Counts first, then compares. Once the budget is passed, each later call fails as well, so
    // the whole search unwinds with false.
    bool OverBudget() { return ++nodes > budget; }

    bool Deal(const Board& board, int placed) {
        if (OverBudget()) {
            return false;
        }
        if (placed == length) {
            return true;
        }
        const int r = ranks[placed];
        for (int kind = 0; kind < 4; ++kind) {
            if (r > 10 && kind != 13 - r) {
                continue;  // King 13 -> kind 0, Queen 12 -> 1, Jack 11 -> 2
            }
            for (const int b : kKinds[kind]) {
                if (board[b] == 0) {
                    Board next = board;
                    next[b] = r;
                    if (AfterPlacing(next, placed + 1)) {
                        return true;
                    }
                    // Only the first free box of a kind is tried; another box of that kind would
                    // lead to an equal position.
                    break;
                }
            }
        }
        return false;
    }

    bool AfterPlacing(const Board& board, int placed) {
        for (const int r : board) {
            if (r == 0) {
                return Deal(board, placed);
            }
        }
        // A full board with nothing to remove is a dead end, since the next card has no box.
        return Removable(board) && Remove(board, placed);
    }

    bool Remove(const Board& board, int placed) {
        if (OverBudget()) {
            return false;
        }
        for (int a = 0; a < 16; ++a) {
            const int r = board[a];
            if (r > 10) {
                continue;
            }
            if (r == 10) {
                Board next = board;
                next[a] = 0;
                if (AfterRemoving(next, placed)) {
                    return true;
                }
                continue;
            }
            // r < 10, an empty box (r = 0) included: it pairs with a ten.
            for (int m = 0; m < 16; ++m) {
                // m != a stops a single five from pairing with itself. A pair is met twice, once
                // from either box.
                if (m != a && board[m] == 10 - r) {
                    Board next = board;
                    next[a] = 0;
                    next[m] = 0;
                    if (AfterRemoving(next, placed)) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    bool AfterRemoving(const Board& board, int placed) {
        // Dealing resumes only when no removal is left; stopping a removal phase early is not a
        // choice.
        return Removable(board) ? Remove(board, placed) : Deal(board, placed);
    }
};

}  // namespace

BruteResult BruteForce(const std::array<std::int8_t, 52>& ranks, int length, std::uint64_t budget) {
    Search search{ranks, length, budget};
    BruteResult result;
    result.won = search.Deal(Board{}, 0);
    result.nodes = search.nodes;
    // A win is found within the budget, so won implies finished. When finished is false, won =
    // false means unknown, not lost.
    result.finished = search.nodes <= budget;
    return result;
}

}  // namespace shucks::lab::testing
