// SPDX-License-Identifier: MIT
// The engine's own speed: cards dealt and placed per second through
// DealNextCard and the drop on a box, with the recording host of the lab.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "game/game.h"
#include "lab/replay.h"

namespace {

using namespace shucks;

// Takes the recording host's lines and keeps none of them.
class Discard final : public std::streambuf {
  protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A player that never thinks: the first free box that takes the card, the
// centre first for number cards; in the removal phase, the first ten or
// pair it finds. Every question is answered Yes, so games follow each other.
struct Table {
    Discard sink;
    std::ostream out{&sink};
    lab::RecordingHost host{out};
    SplitMixSource rng;
    FixedClock clock;
    Game game{host, rng, clock};
    double now = 0.0;

    Table() {
        host.SetAnswerer([](std::string_view, std::int16_t type) {
            return type == msg::YesNo ? msg::Yes : msg::Ok;
        });
        game.StartUp();
        game.GameMenu(1);
    }

    int BoxFor(int rank) const {
        static constexpr int kOrder[kBoxCount] = {5, 6, 9,  10, 0, 3, 12, 15,
                                                  1, 2, 13, 14, 4, 7, 8,  11};
        const auto& s = game.State();
        for (const int b : kOrder) {
            if (s.BoxRank[b] == 0 && BoxTakes(b, rank)) {
                return b;
            }
        }
        return -1;
    }

    void Remove() {
        const auto& s = game.State();
        for (int a = 0; a < kBoxCount; ++a) {
            const int r = s.BoxRank[a];
            if (r < 1 || r > 10) {
                continue;
            }
            if (r == 10) {
                game.DropOnDiscard(DragSource::boxAt(a));
                return;
            }
            for (int m = 0; m < kBoxCount; ++m) {
                if (m != a && s.BoxRank[m] == 10 - r) {
                    game.DropOnDiscard(DragSource::boxAt(a));
                    game.DropOnDiscard(DragSource::boxAt(m));
                    return;
                }
            }
        }
    }

    // One placement, after any removals it takes to get a card in hand.
    void PlaceOne() {
        while (game.State().RemovalPhase == 1) {
            Remove();
        }
        const auto& s = game.State();
        const int box = BoxFor(s.DeckRank[s.DealCount]);
        game.DropOnBox(box < 0 ? 0 : box, DragSource::deck());
        // The next new game shuffles with another seed.
        clock.Set(now += 0.0001);
    }
};

// One iteration: the drop of the card in hand on a free box, which places it
// and deals the next card (or begins the removal phase, or a new game).
void BM_DealAndPlace(benchmark::State& state) {
    Table table;
    std::int64_t games = 0;
    for (auto _ : state) {
        const int before = table.game.State().DealCount;
        table.PlaceOne();
        games += table.game.State().DealCount < before ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["games"] = static_cast<double>(games);
}

}  // namespace

BENCHMARK(BM_DealAndPlace);
BENCHMARK_MAIN();
