// SPDX-License-Identifier: MIT
#include "lab/line_of_play.h"

namespace shucks::lab {

namespace {

// The first box of `kind` that holds a number card of rank `rank` (0 for a
// free box), other than `skip`.
int BoxOf(const std::array<std::int16_t, kBoxCount>& board, Kind kind, int rank, int skip = -1) {
    // Boxes are tried in the order of kKindBoxes, so the same steps give the same box numbers on
    // every run.
    for (const auto b : kKindBoxes[static_cast<int>(kind)]) {
        if (b != skip && board[b] == rank) {
            return b;
        }
    }
    return -1;
}

}  // namespace

std::optional<std::vector<std::string>> MovesForLine(
    const std::array<std::int16_t, kDeckSize>& cards, const std::vector<Step>& line) {
    // Ranks box by box, 0 for a free one. Steps name only kinds, so this board is what ties them
    // to box numbers.
    std::array<std::int16_t, kBoxCount> board{};
    std::vector<std::string> moves;
    int next = 0;
    for (const Step& step : line) {
        switch (step.type) {
            case Step::Type::Place: {
                if (next >= kDeckSize) {
                    return std::nullopt;
                }
                const int box = BoxOf(board, step.first, 0);
                if (box < 0) {
                    return std::nullopt;
                }
                // Only a placement moves on to the next card; removals leave `next` alone.
                board[box] = RankOf(cards[next++]);
                moves.push_back("box " + std::to_string(box));
                break;
            }
            case Step::Type::Ten: {
                const int box = BoxOf(board, step.first, 10);
                if (box < 0) {
                    return std::nullopt;
                }
                board[box] = 0;
                moves.push_back("discard " + std::to_string(box));
                break;
            }
            case Step::Type::Pair: {
                const int a = BoxOf(board, step.first, step.rank);
                // Box `a` is skipped for the sake of two fives in one kind: with fives in boxes 5
                // and 6, `a` is 5 and the partner must be 6, not 5 again. If `a` is -1 nothing is
                // skipped, and the check below refuses the step.
                const int b = BoxOf(board, step.second, 10 - step.rank, a);
                if (a < 0 || b < 0) {
                    return std::nullopt;
                }
                board[a] = 0;
                board[b] = 0;
                moves.push_back("discard " + std::to_string(a));
                moves.push_back("discard " + std::to_string(b));
                break;
            }
        }
    }
    return moves;
}

}  // namespace shucks::lab
