// SPDX-License-Identifier: MIT
#include "deck.h"

#include <cmath>
#include <utility>

namespace shucks {

// Turns a clock reading into a seed and a seed into a shuffled deck, and can work a shuffle
// backwards. DealForSeed runs ShuffleInto on a freshly seeded generator, while DrawsForDeal finds
// the numbers that steer the same shuffle to a given deal. The two loops must therefore stay in
// step.
int SeedFromClock(double secondsSinceMidnight) {
    if (!std::isfinite(secondsSinceMidnight)) {
        return 0;
    }
    const double fraction = secondsSinceMidnight - std::floor(secondsSinceMidnight);
    const int seed = static_cast<int>(std::floor(fraction * kSeedCount));
    // A tiny negative reading can round the fraction up to 1.0, giving 10000, which is brought
    // back to 9999.
    return seed < 0 ? 0 : (seed >= kSeedCount ? kSeedCount - 1 : seed);
}

void ShuffleInto(DeckArray& deckCard, DeckArray& deckRank, UniformSource& rng) {
    for (int p = 1; p <= kDeckSize; ++p) {
        deckCard[p] = static_cast<std::int16_t>(p);
        deckRank[p] = RankOf(p);
    }
    for (int i = kDeckSize; i >= 1; --i) {
        const double r = rng.Next();
        int j = static_cast<int>(std::floor(r * i)) + 1;
        // A generator outside [0, 1) must not reach past the deck.
        j = j < 1 ? 1 : (j > i ? i : j);
        std::swap(deckCard[i], deckCard[j]);
        std::swap(deckRank[i], deckRank[j]);
    }
}

std::array<std::int16_t, kDeckSize> DealForSeed(int seed) {
    SplitMixSource rng;
    rng.Seed(static_cast<std::uint32_t>(seed));
    DeckArray card{};
    DeckArray rank{};
    ShuffleInto(card, rank, rng);
    std::array<std::int16_t, kDeckSize> deal{};
    for (int p = 1; p <= kDeckSize; ++p) {
        deal[p - 1] = card[p];
    }
    return deal;
}

// Step i settles position i for good, so the wanted card is sought among positions 1..i and the
// same swap is made. For i = 52 and j = 52 the draw is 51.5 / 52, which ShuffleInto maps back to
// 52.
std::array<double, kDeckSize> DrawsForDeal(const std::array<std::int16_t, kDeckSize>& deal) {
    DeckArray card{};
    for (int p = 1; p <= kDeckSize; ++p) {
        card[p] = static_cast<std::int16_t>(p);
    }
    std::array<double, kDeckSize> draws{};
    int n = 0;
    for (int i = kDeckSize; i >= 1; --i) {
        int j = 1;
        while (j < i && card[j] != deal[i - 1]) {
            ++j;
        }
        // The middle of the interval that floor(r * i) + 1 maps to j.
        draws[n++] = (j - 0.5) / i;
        std::swap(card[i], card[j]);
    }
    return draws;
}

bool IsPermutation(const std::array<std::int16_t, kDeckSize>& deal) {
    std::array<bool, kDeckSize + 1> seen{};
    for (const auto id : deal) {
        if (id < 1 || id > kDeckSize || seen[id]) {
            return false;
        }
        seen[id] = true;
    }
    return true;
}

}  // namespace shucks
