// SPDX-License-Identifier: MIT
#include "table.h"

#include <stdexcept>

namespace shucks::test {

// Turns a wanted order of cards into a full deck, feeds it to a game and plays it. Rank lists
// become card ids, ids become a 52-card deal, and the deal becomes the random draws that the
// game's shuffle uses up, so a deal has to be queued before the shuffle meant to use it. After
// Begin, AutoStep reads the game state and makes at most one drop per call, which lets a test
// check the game between moves.
Deal DealStartingWith(const std::vector<std::int16_t>& ids) {
    if (ids.size() > static_cast<std::size_t>(kDeckSize)) {
        throw std::invalid_argument("more than 52 cards");
    }
    std::array<bool, kDeckSize + 1> used{};
    Deal deal{};
    std::size_t n = 0;
    for (const auto id : ids) {
        // The range tests come first, so used[id] is not read out of bounds. A repeat must stop
        // here: {1, 1} would leave 51 unused ids to add, which makes 53 writes into 52 places.
        if (id < 1 || id > kDeckSize || used[id]) {
            throw std::invalid_argument("bad or repeated card id " + std::to_string(id));
        }
        used[id] = true;
        deal[n++] = id;
    }
    // The ids not asked for fill the rest: {3, 1} gives 3, 1, 2, 4, 5 and so on up to 52.
    for (int id = 1; id <= kDeckSize; ++id) {
        if (!used[id]) {
            deal[n++] = static_cast<std::int16_t>(id);
        }
    }
    return deal;
}

Deal DealOfRanks(const std::vector<int>& ranks) {
    std::array<int, kKing + 1> taken{};
    std::vector<std::int16_t> ids;
    for (const int rank : ranks) {
        if (rank < 1 || rank > kKing || taken[rank] >= 4) {
            throw std::invalid_argument("rank " + std::to_string(rank) + " asked for too often");
        }
        // The number of cards already taken of a rank is also the next suit, so two Kings become
        // ids 13 and 26.
        ids.push_back(CardOf(rank, taken[rank]++));
    }
    return DealStartingWith(ids);
}

namespace {

std::vector<int> Concat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

}  // namespace

Deal WinningDeal() {
    const std::vector<int> faces{13, 13, 13, 13, 12, 12, 12, 12, 11, 11, 11, 11};
    const std::vector<int> low{1, 9, 2, 8};
    const std::vector<int> high{3, 7, 4, 6};
    // 12 + 4 + 8 * 4 + 4 = 52 cards, so DealStartingWith has nothing to add. Each group of four
    // pairs off to tens: 1+9 and 2+8, or 3+7 and 4+6.
    return DealOfRanks(Concat(
        {faces, {10, 10, 10, 10}, low, high, low, high, low, high, low, high, {5, 5, 5, 5}}));
}

Deal WinningDealEndingOnAKing() {
    // Eleven face cards leave the centre and corner 15 free. A five stays
    // behind after each round until the round with a ten clears everything;
    // three tens then go into the centre and the last King into the corner.
    const std::vector<int> faces{13, 13, 13, 12, 12, 12, 12, 11, 11, 11, 11};
    const std::vector<int> low{1, 9, 2, 8};
    const std::vector<int> high{3, 7, 4, 6};
    // 11 + 5 + 4 + 24 + 4 + 3 + 1 = 52 cards. The second round puts three fives on the board; two
    // pair off and the third waits for the five dealt beside the first ten.
    return DealOfRanks(Concat({faces,
                               {1, 9, 2, 8, 5},
                               {5, 5, 3, 7},
                               low,
                               high,
                               low,
                               high,
                               low,
                               high,
                               {5, 10, 4, 6},
                               {10, 10, 10},
                               {13}}));
}

void CountingSource::Seed(std::uint32_t seed) {
    seeds_.push_back(seed);
    inner_.Seed(seed);
}

double CountingSource::Next() {
    ++draws_;
    return inner_.Next();
}

// Members are built in declaration order, so host, rng and clock exist before game is given them.
ScriptedTable::ScriptedTable(const Deal& first) : game(host, rng, clock) {
    QueueDeal(first);
}

void ScriptedTable::QueueDeal(const Deal& deal) {
    const auto draws = DrawsForDeal(deal);
    rng.Append(std::vector<double>(draws.begin(), draws.end()));
}

void ScriptedTable::Begin() {
    game.StartUp();
    game.GameMenu(1);
    host.ClearEvents();
}

int PlacementChoice(const Game& game) {
    const int rank = game.State().DeckRank[game.State().DealCount];
    const auto& boxes = game.Controls().BoardLoc;
    const auto& blank = game.Controls().blankcard.picture;
    // A face card whose boxes are all taken ends in -1 here and does not fall through to the
    // number-card order.
    if (const auto roles = RoleBoxes(rank)) {
        for (const int b : *roles) {
            if (boxes[b].picture == blank) {
                return b;
            }
        }
        return -1;
    }
    for (const int b : kNumberCardOrder) {
        if (boxes[b].picture == blank) {
            return b;
        }
    }
    return -1;
}

int RemovalChoice(const Game& game) {
    const GameState& s = game.State();
    // A half-removed pair is finished before anything else, so the marked partner comes even
    // before a ten.
    if (s.PairPending == 1) {
        for (int b = 0; b < kBoxCount; ++b) {
            if (s.Marked[b] == 1) {
                return b;
            }
        }
        return -1;
    }
    for (int b = 0; b < kBoxCount; ++b) {
        if (s.BoxRank[b] == 10) {
            return b;
        }
    }
    for (int b = 0; b < kBoxCount; ++b) {
        const int r = s.BoxRank[b];
        if (r < 1 || r > 9) {
            continue;
        }
        for (int p = 0; p < kBoxCount; ++p) {
            // p != b keeps a lone five from pairing with itself. Only b is returned; its partner
            // is found through Marked on the next call.
            if (p != b && s.BoxRank[p] == 10 - r) {
                return b;
            }
        }
    }
    return -1;
}

bool AutoStep(Game& game) {
    if (game.Ended()) {
        return false;
    }
    const GameState& s = game.State();
    if (s.RemovalPhase == 1) {
        const int box = RemovalChoice(game);
        if (box < 0 || !game.CanDrag(DragSource::boxAt(box))) {
            return false;
        }
        game.DropOnDiscard(DragSource::boxAt(box));
        return true;
    }
    if (s.CardInHand != 1 || !game.CanDrag(DragSource::deck())) {
        return false;
    }
    const int box = PlacementChoice(game);
    if (box < 0) {
        return false;
    }
    game.DropOnBox(box, DragSource::deck());
    return true;
}

}  // namespace shucks::test
