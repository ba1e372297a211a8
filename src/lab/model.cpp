// SPDX-License-Identifier: MIT
#include "lab/model.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace shucks::lab {

namespace {

// Numbers each sorted set of four box values and works out in advance what adding or removing a
// value makes of it, so that positions change by table lookup. Code() sorts its own copy and packs
// it into 16 bits, so {3, 0, 11, 0} and {0, 0, 3, 11} both give 0xB300. Build() uses these codes
// to find set numbers, and Tables() runs it once, on first use. PositionOfBoard() and Judge() work
// on those numbers, with the dealt ranks coming from a RankDeal.
int Code(std::array<SetIndex, 4> v) {
    std::sort(v.begin(), v.end());
    return v[0] | v[1] << 4 | v[2] << 8 | v[3] << 12;
}

SetTables Build() {
    SetTables t;
    std::vector<SetIndex> indexOfCode(1 << 16, SetTables::kNone);
    int n = 0;
    // Each loop starts at the value of the one outside it, so only sorted sets arise, once each:
    // 1365 in all, the size of the tables.
    for (SetIndex a = 0; a < kValueCount; ++a) {
        for (SetIndex b = a; b < kValueCount; ++b) {
            for (SetIndex c = b; c < kValueCount; ++c) {
                for (SetIndex d = c; d < kValueCount; ++d) {
                    t.values[n] = {a, b, c, d};
                    indexOfCode[Code(t.values[n])] = static_cast<SetIndex>(n);
                    ++n;
                }
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        const auto& v = t.values[i];
        Counts counts = 0;
        for (const auto x : v) {
            counts += Counts{1} << (5 * x);
        }
        t.counts[i] = counts;
        for (int x = 0; x < kValueCount; ++x) {
            t.add[i][x] = SetTables::kNone;
            t.remove[i][x] = SetTables::kNone;
            for (int slot = 0; slot < 4; ++slot) {
                // Only the first free slot is filled, and Code() sorts again: 5 added to {0, 0, 3,
                // 11} gives {0, 3, 5, 11}. A full set keeps kNone.
                if (v[slot] == 0 && t.add[i][x] == SetTables::kNone) {
                    auto w = v;
                    w[slot] = static_cast<SetIndex>(x);
                    t.add[i][x] = indexOfCode[Code(w)];
                }
                // Takes out one copy only: 5 removed from {0, 5, 5, 7} leaves {0, 0, 5, 7}.
                if (v[slot] == x && t.remove[i][x] == SetTables::kNone) {
                    auto w = v;
                    w[slot] = 0;
                    t.remove[i][x] = indexOfCode[Code(w)];
                }
            }
        }
    }
    t.empty = indexOfCode[0];
    return t;
}

}  // namespace

const SetTables& Tables() {
    // Initialisation of a local static is thread-safe, so threads may make the first call
    // together.
    static const SetTables tables = Build();
    return tables;
}

Kind KindOfFace(int rank) {
    return rank == kKing ? Kind::Corner : rank == kQueen ? Kind::TopBottom : Kind::Side;
}

RankDeal RankDeal::FromRanks(const std::array<std::int8_t, kDeckSize>& ranks, int length) {
    RankDeal d;
    d.rank = ranks;
    d.length = std::clamp(length, 0, kDeckSize);
    for (int i = 0; i < kDeckSize; ++i) {
        for (int k = 0; k < 3; ++k) {
            // Running totals: a king at index 2, the first face card, leaves facesBefore[0][2] at
            // 0 and makes facesBefore[0][3] 1.
            d.facesBefore[k][i + 1] = d.facesBefore[k][i];
        }
        if (ranks[i] > 10) {
            ++d.facesBefore[static_cast<int>(KindOfFace(ranks[i]))][i + 1];
        }
    }
    return d;
}

RankDeal RankDeal::FromCards(const std::array<std::int16_t, kDeckSize>& cards, int length) {
    std::array<std::int8_t, kDeckSize> ranks{};
    for (int i = 0; i < kDeckSize; ++i) {
        ranks[i] = static_cast<std::int8_t>(RankOf(cards[i]));
    }
    return FromRanks(ranks, length);
}

Verdict Judge(const RankDeal& deal, const Position& p) {
    // Comes before the count of cards, because the last card may fill the board and the game can
    // still be lost while clearing it.
    if (p.removing) {
        return CanRemove(BoardCounts(p)) ? Verdict::Open : Verdict::Lost;
    }
    if (p.placed >= deal.length) {
        return Verdict::Won;
    }
    const int r = deal.rank[p.placed];
    if (r > 10 && Free(p.set[static_cast<int>(KindOfFace(r))]) == 0) {
        return Verdict::Lost;
    }
    return Verdict::Open;
}

Position PositionOfBoard(const std::array<std::int16_t, kBoxCount>& boxRank, int placed,
                         bool removing) {
    const auto& t = Tables();
    Position p;
    p.placed = static_cast<std::int8_t>(placed);
    p.removing = removing;
    for (int k = 0; k < kKindCount; ++k) {
        p.set[k] = t.empty;
        for (const auto b : kKindBoxes[k]) {
            const int r = boxRank[b];
            if (r != 0) {
                // At most four adds per kind start from the empty set, so a free slot is there
                // each time and kNone cannot come up.
                p.set[k] = t.add[p.set[k]][r > 10 ? kFace : r];
            }
        }
    }
    return p;
}

std::string Describe(const Position& p) {
    static constexpr std::array<const char*, kKindCount> kNames{"corner", "top/bottom", "side",
                                                                "centre"};
    std::ostringstream out;
    // The int{} matters: an int8_t would be printed as a character.
    out << "placed " << int{p.placed} << (p.removing ? " removing" : "");
    for (int k = 0; k < kKindCount; ++k) {
        out << " | " << kNames[k];
        for (const auto v : Tables().values[p.set[k]]) {
            out << ' ';
            if (v == kFace) {
                out << 'F';
            } else {
                out << v;
            }
        }
    }
    return out.str();
}

}  // namespace shucks::lab
