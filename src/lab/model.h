// SPDX-License-Identifier: MIT
// The game reduced to what decides its future: the deal position and, for each
// kind of box, which ranks its four boxes hold. The solver, the automatic
// player and the tests all move through positions with ForEachSuccessor.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/deck.h"

namespace shucks::lab {

// Boxes that share a placement rule. A face card may only go into the kind
// named after it; number cards go anywhere, so within a kind boxes are
// interchangeable.
enum class Kind : std::uint8_t { Corner, TopBottom, Side, Centre };
inline constexpr int kKindCount = 4;
inline constexpr std::array<std::array<std::int16_t, 4>, kKindCount> kKindBoxes{
    {kKingBoxes, kQueenBoxes, kJackBoxes, {5, 6, 9, 10}}};

// The kind a face card (rank 11..13) must go into.
Kind KindOfFace(int rank);

// Inside a kind a face card is always that kind's face, so one value serves.
inline constexpr int kFace = 11;
inline constexpr int kValueCount = 12;  // 0 empty, 1..10, kFace

// The ranks in dealing order; a deal may be cut short so that tests can ask
// whether its first cards can be survived.
struct RankDeal {
    std::array<std::int8_t, kDeckSize> rank{};
    int length = kDeckSize;
    // facesBefore[k][i]: face cards of kind k among the first i cards.
    std::array<std::array<std::int8_t, kDeckSize + 1>, 3> facesBefore{};

    static RankDeal FromRanks(const std::array<std::int8_t, kDeckSize>& ranks,
                              int length = kDeckSize);
    static RankDeal FromCards(const std::array<std::int16_t, kDeckSize>& cards,
                              int length = kDeckSize);
};

// One kind's four boxes as a sorted multiset of values, numbered 0..1364.
using SetIndex = std::uint16_t;

struct Position {
    std::array<SetIndex, kKindCount> set{};
    std::int8_t placed = 0;  // cards placed so far: the next card dealt is rank[placed]
    bool removing = false;   // the board is full and cards must be taken off

    std::uint64_t Key() const {
        return std::uint64_t{set[0]} | std::uint64_t{set[1]} << 11 | std::uint64_t{set[2]} << 22 |
               std::uint64_t{set[3]} << 33 | std::uint64_t(placed) << 44 |
               std::uint64_t{removing} << 50;
    }
    friend bool operator==(const Position&, const Position&) = default;
};

// Counts per value 0..11 in 5-bit fields; the four kinds' counts add up
// without carries.
using Counts = std::uint64_t;
constexpr int CountOf(Counts c, int value) {
    return static_cast<int>((c >> (5 * value)) & 31);
}

struct SetTables {
    std::array<std::array<SetIndex, 4>, 1365> values{};
    std::array<std::array<SetIndex, kValueCount>, 1365> add{};     // a free box takes v
    std::array<std::array<SetIndex, kValueCount>, 1365> remove{};  // a box holding v is emptied
    std::array<Counts, 1365> counts{};
    SetIndex empty = 0;
    static constexpr SetIndex kNone = 0xFFFF;
};
const SetTables& Tables();

inline int Free(SetIndex s) {
    return CountOf(Tables().counts[s], 0);
}
inline int Held(SetIndex s, int value) {
    return CountOf(Tables().counts[s], value);
}

inline Counts BoardCounts(const Position& p) {
    const auto& t = Tables();
    return t.counts[p.set[0]] + t.counts[p.set[1]] + t.counts[p.set[2]] + t.counts[p.set[3]];
}

// The removal test of the game: a ten, two fives, or ranks r and 10 - r.
inline bool CanRemove(Counts c) {
    if (CountOf(c, 10) != 0 || CountOf(c, 5) >= 2) {
        return true;
    }
    for (int r = 1; r <= 4; ++r) {
        if (CountOf(c, r) != 0 && CountOf(c, 10 - r) != 0) {
            return true;
        }
    }
    return false;
}

// What the player did to get from one position to the next.
struct Step {
    enum class Type : std::uint8_t { Place, Ten, Pair };
    Type type = Type::Place;
    Kind first = Kind::Centre;   // Place: where the card went; Ten, Pair: the first card's kind
    Kind second = Kind::Centre;  // Pair: the partner's kind
    std::int8_t rank = 0;        // Pair: the first card's rank (1..5); the partner is 10 - rank

    friend bool operator==(const Step&, const Step&) = default;
};

enum class Verdict : std::uint8_t { Open, Won, Lost };

// Won once every card of the deal has been placed and any removal phase has
// run out; lost when the card just dealt is a face card whose kind has no
// free box, or the board filled up with nothing to remove.
Verdict Judge(const RankDeal& deal, const Position& p);

inline Position AfterPlacing(Position p) {
    ++p.placed;
    const auto& t = Tables();
    p.removing =
        CountOf(t.counts[p.set[0]] + t.counts[p.set[1]] + t.counts[p.set[2]] + t.counts[p.set[3]],
                0) == 0;
    return p;
}

inline Position AfterRemoving(Position p) {
    p.removing = CanRemove(BoardCounts(p));
    return p;
}

// Calls f(step, next) for every move the player has from an open position,
// in a fixed order, and stops early when f returns true. Returns whether it
// stopped early. Distinct steps may lead to the same position.
template <typename F>
bool ForEachSuccessor(const RankDeal& deal, const Position& p, F&& f) {
    const auto& t = Tables();
    if (!p.removing) {
        const int r = deal.rank[p.placed];
        if (r > 10) {
            const Kind k = KindOfFace(r);
            const auto ki = static_cast<int>(k);
            if (Free(p.set[ki]) == 0) {
                return false;
            }
            Position next = p;
            next.set[ki] = t.add[p.set[ki]][kFace];
            return f(Step{Step::Type::Place, k, k, 0}, AfterPlacing(next));
        }
        static constexpr std::array<Kind, kKindCount> kOrder{Kind::Centre, Kind::Corner,
                                                             Kind::TopBottom, Kind::Side};
        for (const Kind k : kOrder) {
            const auto ki = static_cast<int>(k);
            if (Free(p.set[ki]) == 0) {
                continue;
            }
            Position next = p;
            next.set[ki] = t.add[p.set[ki]][r];
            if (f(Step{Step::Type::Place, k, k, 0}, AfterPlacing(next))) {
                return true;
            }
        }
        return false;
    }
    const Counts c = BoardCounts(p);
    if (CountOf(c, 10) != 0) {
        for (int a = 0; a < kKindCount; ++a) {
            if (Held(p.set[a], 10) == 0) {
                continue;
            }
            Position next = p;
            next.set[a] = t.remove[p.set[a]][10];
            const Kind k = static_cast<Kind>(a);
            if (f(Step{Step::Type::Ten, k, k, 10}, AfterRemoving(next))) {
                return true;
            }
        }
    }
    for (int r = 1; r <= 5; ++r) {
        const int partner = 10 - r;
        if (CountOf(c, r) == 0 || CountOf(c, partner) < (r == 5 ? 2 : 1)) {
            continue;
        }
        for (int a = 0; a < kKindCount; ++a) {
            if (Held(p.set[a], r) == 0) {
                continue;
            }
            // Two fives are one pair whichever is dropped first.
            for (int b = r == 5 ? a : 0; b < kKindCount; ++b) {
                Position next = p;
                next.set[a] = t.remove[p.set[a]][r];
                if (Held(next.set[b], partner) == 0) {
                    continue;
                }
                next.set[b] = t.remove[next.set[b]][partner];
                if (f(Step{Step::Type::Pair, static_cast<Kind>(a), static_cast<Kind>(b),
                           static_cast<std::int8_t>(r)},
                      AfterRemoving(next))) {
                    return true;
                }
            }
        }
    }
    return false;
}

// The position of a board given box by box (ranks 0..13).
Position PositionOfBoard(const std::array<std::int16_t, kBoxCount>& boxRank, int placed,
                         bool removing);

// For messages and test failures: "placed 17 removing | corner 0 0 3 F | ...".
std::string Describe(const Position& p);

}  // namespace shucks::lab
