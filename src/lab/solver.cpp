// SPDX-License-Identifier: MIT
#include "lab/solver.h"

#include <algorithm>

namespace shucks::lab {

namespace {

// Keys use 51 bits; the solve number takes the other 13.
constexpr int kKeyBits = 51;
constexpr std::uint64_t kKeyMask = (std::uint64_t{1} << kKeyBits) - 1;
constexpr std::uint64_t kGenerations = std::uint64_t{1} << (64 - kKeyBits);

std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 31;
    x *= 0x9E3779B97F4A7C15ULL;
    x ^= x >> 29;
    return x;
}

}  // namespace

Solver::Course Solver::CourseOf(const RankDeal& deal) {
    Course course;
    course.levels.emplace_back();
    std::array<int, 3> facesIn{};
    for (;;) {
        Level& at = course.levels.back();
        int onBoard = facesIn[0] + facesIn[1] + facesIn[2];
        for (int r = 1; r <= 10; ++r) {
            onBoard += at.survivors[r];
        }
        const int end = at.placed + kBoxCount - onBoard;
        const int stop = std::min(end, deal.length);
        std::array<int, 3> faces{};
        for (int k = 0; k < 3; ++k) {
            faces[k] = deal.facesBefore[k][stop] - deal.facesBefore[k][at.placed];
            // Never below 0: a kind has four boxes and the deck four of its face.
            at.cap[k] = 4 - facesIn[k] - faces[k];
        }
        if (end > deal.length || course.blocked) {
            break;
        }
        Level next;
        next.placed = end;
        next.faces = faces;
        Counts board = 0;
        for (int r = 1; r <= 10; ++r) {
            board += Counts(at.survivors[r]) << (5 * r);
        }
        for (int i = at.placed; i < end; ++i) {
            const int r = deal.rank[i];
            if (r <= 10) {
                ++next.fresh[r];
                board += Counts{1} << (5 * r);
            }
        }
        if (!CanRemove(board)) {
            course.blocked = true;
            break;
        }
        for (int r = 1; r <= 4; ++r) {
            const int a = CountOf(board, r);
            const int b = CountOf(board, 10 - r);
            const int pairs = std::min(a, b);
            next.survivors[r] = a - pairs;
            next.survivors[10 - r] = b - pairs;
        }
        next.survivors[5] = CountOf(board, 5) % 2;
        for (int k = 0; k < 3; ++k) {
            facesIn[k] += faces[k];
        }
        course.levels.push_back(next);
    }
    const int last = static_cast<int>(course.levels.size()) - 1;
    for (int l = 0; l <= last; ++l) {
        for (int r = 1; r <= 10; ++r) {
            int h = l + 1;
            while (h <= last && course.levels[h - 1].survivors[r] + course.levels[h].fresh[r] ==
                                    course.levels[h].survivors[r]) {
                ++h;
            }
            course.levels[l].nextRemoval[r] = h;
        }
    }
    return course;
}

struct Solver::Frame {
    Position next;
    int level = 0;                       // the level being built
    int count = 0;                       // surviving ranks
    std::array<int, 5> rank{};           // at most one rank of each r / 10 - r pair survives
    std::array<int, kKindCount> room{};  // new cards each kind still takes
    std::array<int, 3> held{};           // number cards given to each role kind so far
    std::array<std::array<int, kKindCount>, 5> spread{};
    std::array<int, kKindCount> faces{};  // face cards per kind after the fill
    const Position* from = nullptr;
};

Solver::Solver() : slots_(std::size_t{1} << 12, 0) {}

Solution Solver::Solve(const RankDeal& deal, bool wantLine) {
    // Generation 0 marks a slot never written; on wrap-around start clean.
    if (++generation_ == kGenerations) {
        std::fill(slots_.begin(), slots_.end(), 0);
        generation_ = 1;
    }
    used_ = 0;
    states_ = 0;
    deal_ = &deal;
    path_.clear();
    course_ = CourseOf(deal);
    Solution s;
    if (course_.blocked) {
        return s;
    }
    const int last = static_cast<int>(course_.levels.size()) - 1;
    minCap_.resize(course_.levels.size());
    for (int l = 0; l <= last; ++l) {
        for (int k = 0; k < 3; ++k) {
            int least = course_.levels[l].cap[k];
            for (int h = l + 1; h < 64; ++h) {
                if (h - 1 <= last) {
                    least = std::min(least, course_.levels[h - 1].cap[k]);
                }
                minCap_[l][h][k] = static_cast<std::int8_t>(least);
            }
        }
    }

    Position start;
    start.set.fill(Tables().empty);
    s.won = Search(0, start);
    s.states = states_;
    if (s.won && wantLine) {
        Position at = start;
        for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
            const auto steps = StepsBetween(deal, at, &*it);
            s.line.insert(s.line.end(), steps.begin(), steps.end());
            at = *it;
        }
        const auto last = StepsBetween(deal, at, nullptr);
        s.line.insert(s.line.end(), last.begin(), last.end());
    }
    deal_ = nullptr;
    return s;
}

bool Solver::Visit(std::uint64_t key) {
    if (2 * (used_ + 1) > slots_.size()) {
        Grow();
    }
    const std::uint64_t mask = slots_.size() - 1;
    const std::uint64_t tagged = generation_ << kKeyBits | key;
    for (std::uint64_t i = Mix(key) & mask;; i = (i + 1) & mask) {
        const std::uint64_t slot = slots_[i];
        if (slot >> kKeyBits != generation_) {
            slots_[i] = tagged;
            ++used_;
            return true;
        }
        if (slot == tagged) {
            return false;
        }
    }
}

void Solver::Grow() {
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const std::uint64_t mask = slots_.size() - 1;
    for (const std::uint64_t slot : old) {
        if (slot >> kKeyBits != generation_) {
            continue;
        }
        std::uint64_t i = Mix(slot & kKeyMask) & mask;
        while (slots_[i] >> kKeyBits == generation_) {
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }
}

bool Solver::Search(int level, const Position& p) {
    if (level + 1 == static_cast<int>(course_.levels.size())) {
        return true;  // the spreads that led here leave the last face cards their boxes
    }
    if (!Visit(p.Key())) {
        return false;
    }
    ++states_;

    const Level& next = course_.levels[level + 1];
    Frame f;
    f.level = level + 1;
    f.from = &p;
    f.next.placed = static_cast<std::int8_t>(next.placed);
    for (int k = 0; k < kKindCount; ++k) {
        const int faces = k < 3 ? next.faces[k] : 0;
        f.room[k] = Free(p.set[k]) - faces;
        f.faces[k] = Held(p.set[k], kFace) + faces;
    }
    // Ranks that stay longest first, so that each check below sees every
    // card that is still on the board at the levels it covers.
    for (int r = 1; r <= 9; ++r) {
        if (next.survivors[r] == 0) {
            continue;
        }
        int j = f.count++;
        while (j > 0 && next.nextRemoval[f.rank[j - 1]] < next.nextRemoval[r]) {
            f.rank[j] = f.rank[j - 1];
            --j;
        }
        f.rank[j] = r;
    }
    return Spread(f, 0);
}

// Chooses how many survivors of rank f.rank[i] each kind holds. Survivors
// that were on the board before the fill stay where they are; new ones take
// room in their kind. A kind prefers its old cards: that leaves the most
// room, so each spread is tried once. A card stays in its kind at least
// until the next removal phase that takes off its rank, and a role kind must
// keep boxes free for the face cards that come meanwhile.
bool Solver::Spread(Frame& f, int i) {
    const auto& t = Tables();
    if (i == f.count) {
        for (int k = 0; k < kKindCount; ++k) {
            SetIndex s = t.empty;
            for (int n = 0; n < f.faces[k]; ++n) {
                s = t.add[s][kFace];
            }
            for (int j = 0; j < f.count; ++j) {
                for (int n = 0; n < f.spread[j][k]; ++n) {
                    s = t.add[s][f.rank[j]];
                }
            }
            f.next.set[k] = s;
        }
        const Position next = f.next;
        if (!Search(f.level, next)) {
            return false;
        }
        path_.push_back(next);
        return true;
    }
    const Level& level = course_.levels[f.level];
    const int r = f.rank[i];
    const int total = level.survivors[r];
    const int fresh = level.fresh[r];
    const auto& limit = minCap_[f.level][level.nextRemoval[r]];
    std::array<int, kKindCount> old{};
    for (int k = 0; k < kKindCount; ++k) {
        old[k] = Held(f.from->set[k], r);
    }
    std::array<int, kKindCount> w{};
    const auto room = f.room;
    const auto held = f.held;
    auto place = [&](auto&& self, int k, int remaining, int freshUsed) -> bool {
        const bool lastKind = k == kKindCount - 1;
        for (int n = lastKind ? remaining : 0; n <= remaining; ++n) {
            const int extra = std::max(0, n - old[k]);
            if (extra > room[k] || freshUsed + extra > fresh || (k < 3 && held[k] + n > limit[k])) {
                break;
            }
            w[k] = n;
            if (!lastKind) {
                if (self(self, k + 1, remaining - n, freshUsed + extra)) {
                    return true;
                }
                continue;
            }
            for (int m = 0; m < kKindCount; ++m) {
                f.room[m] = room[m] - std::max(0, w[m] - old[m]);
                f.spread[i][m] = w[m];
                if (m < 3) {
                    f.held[m] = held[m] + w[m];
                }
            }
            const bool won = Spread(f, i + 1);
            f.room = room;
            f.held = held;
            return won;
        }
        return false;
    };
    return place(place, 0, total, 0);
}

std::vector<Step> StepsBetween(const RankDeal& deal, const Position& from, const Position* to) {
    std::vector<Step> steps;
    std::array<int, kKindCount> free{};
    for (int k = 0; k < kKindCount; ++k) {
        free[k] = Free(from.set[k]);
    }
    const int end = to != nullptr ? to->placed : deal.length;
    // How many new cards of each rank each kind keeps; the others of the
    // kind's room go to cards that the removal phase takes off again.
    std::array<std::array<int, 11>, kKindCount> keep{};
    std::array<int, kKindCount> room{};
    for (int k = 0; k < kKindCount; ++k) {
        room[k] = free[k];
    }
    for (int i = from.placed; i < end; ++i) {
        if (deal.rank[i] > 10) {
            --room[static_cast<int>(KindOfFace(deal.rank[i]))];
        }
    }
    if (to != nullptr) {
        for (int k = 0; k < kKindCount; ++k) {
            for (int r = 1; r <= 10; ++r) {
                const int extra = std::max(0, Held(to->set[k], r) - Held(from.set[k], r));
                keep[k][r] = extra;
                room[k] -= extra;
            }
        }
    }
    // Cards of a rank kept somewhere are placed there first; every other
    // number card goes to a kind with room to spare.
    std::array<std::array<int, 11>, kKindCount> placedIn{};
    for (int i = from.placed; i < std::min(end, deal.length); ++i) {
        const int r = deal.rank[i];
        Kind kind = Kind::Centre;
        if (r > 10) {
            kind = KindOfFace(r);
        } else {
            int k = 0;
            while (k < kKindCount && keep[k][r] == 0) {
                ++k;
            }
            if (k < kKindCount) {
                --keep[k][r];
            } else {
                k = 0;
                while (room[k] == 0) {
                    ++k;
                }
                --room[k];
            }
            kind = static_cast<Kind>(k);
            ++placedIn[k][r];
        }
        steps.push_back(Step{Step::Type::Place, kind, kind, 0});
    }
    if (end >= deal.length && to == nullptr && end - from.placed < [&] {
            int f = 0;
            for (const int x : free) {
                f += x;
            }
            return f;
        }()) {
        return steps;  // the deal ran out before the board filled
    }
    // The removal phase: per rank, which kinds lose a card of it.
    std::array<std::vector<int>, 11> gone;
    for (int k = 0; k < kKindCount; ++k) {
        for (int r = 1; r <= 10; ++r) {
            const int had = Held(from.set[k], r) + placedIn[k][r];
            const int left = to != nullptr ? Held(to->set[k], r) : 0;
            for (int n = left; n < had; ++n) {
                gone[r].push_back(k);
            }
        }
    }
    if (to == nullptr) {
        // The last fill: any complete removal phase will do, so keep
        // whatever cannot be paired.
        for (int r = 1; r <= 4; ++r) {
            const std::size_t pairs = std::min(gone[r].size(), gone[10 - r].size());
            gone[r].resize(pairs);
            gone[10 - r].resize(pairs);
        }
        gone[5].resize(gone[5].size() / 2 * 2);
    }
    for (const int k : gone[10]) {
        steps.push_back(Step{Step::Type::Ten, static_cast<Kind>(k), static_cast<Kind>(k), 10});
    }
    for (int r = 1; r <= 4; ++r) {
        for (std::size_t n = 0; n < gone[r].size() && n < gone[10 - r].size(); ++n) {
            steps.push_back(Step{Step::Type::Pair, static_cast<Kind>(gone[r][n]),
                                 static_cast<Kind>(gone[10 - r][n]), static_cast<std::int8_t>(r)});
        }
    }
    for (std::size_t n = 0; n + 1 < gone[5].size(); n += 2) {
        steps.push_back(Step{Step::Type::Pair, static_cast<Kind>(gone[5][n]),
                             static_cast<Kind>(gone[5][n + 1]), 5});
    }
    return steps;
}

}  // namespace shucks::lab
