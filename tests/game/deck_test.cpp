// SPDX-License-Identifier: MIT
// Cards, ranks, the seed and the shuffle.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "test_util.h"

namespace shucks::test {
namespace {

// Checks the card numbering, the seed taken from the clock, the shuffle and its inverse, first as
// free functions and then inside a running Game. The function tests feed ShuffleInto a generator
// or a script of draws and compare the result with DealForSeed or a literal deal. Two layouts meet
// here: a DeckArray holds its cards at positions 1 to 52 and leaves slot 0 alone, while a Deal
// starts at 0, hence the p - 1 in the loops. The last test counts draws and seeds to show when the
// game shuffles.
TEST(Deck, RankOfEveryCard) {
    for (int id = 1; id <= kDeckSize; ++id) {
        const int expected = (id - 1) % 13 + 1;
        EXPECT_EQ(RankOf(id), expected) << "card " << id;
    }
    struct Case {
        int id;
        int rank;
    };
    // The literals restate both ends of the four runs of 13 without the formula used above. Id 0
    // lies outside that loop and must give rank 0, the value an undealt deck slot holds.
    for (const Case c :
         {Case{13, 13}, Case{26, 13}, Case{39, 13}, Case{52, 13}, Case{12, 12}, Case{25, 12},
          Case{38, 12}, Case{51, 12}, Case{11, 11}, Case{24, 11}, Case{37, 11}, Case{50, 11},
          Case{1, 1}, Case{14, 1}, Case{27, 1}, Case{40, 1}, Case{0, 0}}) {
        EXPECT_EQ(RankOf(c.id), c.rank) << "card " << c.id;
    }
}

TEST(Deck, SeedIsTheFractionOfTheClockTimesTenThousand) {
    struct Case {
        double seconds;
        int seed;
    };
    // Whole seconds drop out, so 12.25 and 86399.25 both give 2500. The product is cut, not
    // rounded: 59.99995 comes to about 9999.5 and must stay at 9999, and 7.00005 comes to about
    // 0.5 and must give 0.
    for (const Case c :
         {Case{0.0, 0}, Case{3600.0, 0}, Case{12.25, 2500}, Case{86399.25, 2500}, Case{0.5, 5000},
          Case{100.125, 1250}, Case{59.99995, 9999}, Case{7.00005, 0}}) {
        EXPECT_EQ(SeedFromClock(c.seconds), c.seed) << "clock " << c.seconds;
    }
    // A broken clock must still give a seed the generator accepts.
    for (const double bad :
         {std::nan(""), static_cast<double>(INFINITY), -static_cast<double>(INFINITY)}) {
        // NaN and the infinities have no useful fraction, so the checks ask for a seed in range
        // and not for a particular one.
        const int seed = SeedFromClock(bad);
        EXPECT_GE(seed, 0);
        EXPECT_LT(seed, kSeedCount);
    }
}

TEST(Deck, EverySeedShufflesToAPermutationWithMatchingRanks) {
    for (int seed = 0; seed < kSeedCount; ++seed) {
        SplitMixSource rng(static_cast<std::uint32_t>(seed));
        DeckArray card{};
        DeckArray rank{};
        card[0] = 77;  // position 0 is not ours to touch, whatever it holds
        rank[0] = 5;
        ShuffleInto(card, rank, rng);
        ASSERT_EQ(card[0], 77);
        ASSERT_EQ(rank[0], 5);
        Deal deal{};
        for (int p = 1; p <= kDeckSize; ++p) {
            deal[p - 1] = card[p];
            ASSERT_EQ(rank[p], RankOf(card[p])) << "seed " << seed << " position " << p;
        }
        ASSERT_TRUE(IsPermutation(deal)) << "seed " << seed;
        // Tests elsewhere take DealForSeed as the expected deck, so it must agree with the real
        // shuffle for the whole seed range.
        ASSERT_EQ(deal, DealForSeed(seed)) << "seed " << seed;
    }
}

TEST(Deck, ShuffleDrawsExactlyFiftyTwoTimesAndSurvivesABadGenerator) {
    // Values at and beyond the ends of [0, 1) must not reach outside the deck.
    for (const double value : {0.0, 0.999999999, 1.0, 1.5, -0.25}) {
        // The script repeats one value 52 times. Scaled to an index, 1.0 falls just past the last
        // choice and -0.25 before the first.
        ScriptedSource script(std::vector<double>(kDeckSize, value));
        CountingSource counted(script);
        DeckArray card{};
        DeckArray rank{};
        ShuffleInto(card, rank, counted);
        // The count may not depend on the values; a shuffle that drew again after a bad value
        // would fail here.
        EXPECT_EQ(counted.Draws(), 52u) << "value " << value;
        Deal deal{};
        std::copy(card.begin() + 1, card.end(), deal.begin());
        EXPECT_TRUE(IsPermutation(deal)) << "value " << value;
        EXPECT_EQ(card[0], 0);
    }
}

TEST(Deck, DrawsForDealReplayTheDealThroughTheShuffle) {
    std::vector<Deal> deals{DealForSeed(17), DealForSeed(4321), DealOfRanks({13, 13, 1, 5, 10})};
    Deal descending{};
    for (int i = 0; i < kDeckSize; ++i) {
        descending[i] = static_cast<std::int16_t>(kDeckSize - i);
    }
    deals.push_back(descending);
    for (const Deal& deal : deals) {
        // DrawsForDeal works backwards from a wanted deal to the draws that make ShuffleInto
        // produce it.
        const auto draws = DrawsForDeal(deal);
        ScriptedSource script(std::vector<double>(draws.begin(), draws.end()));
        DeckArray card{};
        DeckArray rank{};
        ShuffleInto(card, rank, script);
        EXPECT_EQ(script.Used(), 52u);
        for (int p = 1; p <= kDeckSize; ++p) {
            ASSERT_EQ(card[p], deal[p - 1]) << "position " << p;
        }
    }
}

// These deals are what players get for these clock fractions; a change to the
// generator or the shuffle changes them and must be deliberate.
TEST(Deck, PinnedDealsOfFixedSeeds) {
    struct Case {
        int seed;
        Deal deal;
    };
    const std::vector<Case> cases{
        {0, {13, 36, 9,  49, 3,  50, 52, 12, 29, 26, 19, 14, 24, 42, 4,  51, 30, 15,
             37, 1,  5,  31, 39, 45, 34, 44, 47, 25, 10, 43, 40, 33, 28, 7,  38, 18,
             20, 27, 22, 21, 32, 17, 41, 11, 35, 8,  16, 6,  48, 2,  23, 46}},
        {1, {48, 46, 38, 43, 1,  34, 51, 37, 6,  31, 20, 11, 16, 33, 12, 40, 10, 5,
             28, 8,  44, 26, 23, 27, 18, 14, 2,  9,  4,  15, 32, 3,  52, 47, 29, 45,
             7,  42, 21, 19, 25, 17, 35, 13, 24, 41, 36, 50, 22, 49, 39, 30}},
        {2500, {34, 50, 19, 22, 52, 51, 44, 16, 14, 8,  47, 29, 9, 10, 41, 48, 18, 46,
                31, 28, 23, 15, 17, 45, 13, 24, 39, 37, 30, 32, 5, 40, 49, 6,  27, 26,
                1,  12, 38, 42, 2,  25, 43, 3,  36, 35, 4,  11, 7, 33, 21, 20}},
        {9999, {39, 14, 2,  52, 36, 19, 46, 32, 44, 13, 9, 30, 28, 48, 11, 49, 10, 43,
                4,  51, 16, 15, 29, 37, 5,  40, 22, 47, 1, 17, 20, 25, 31, 26, 23, 42,
                50, 33, 34, 35, 27, 3,  12, 6,  24, 7,  8, 38, 21, 41, 45, 18}},
    };
    for (const Case& c : cases) {
        // Checking the table first tells a mistyped literal apart from a changed shuffle.
        ASSERT_TRUE(IsPermutation(c.deal)) << "seed " << c.seed;
        EXPECT_EQ(DealForSeed(c.seed), c.deal) << "seed " << c.seed;
    }
}

TEST(Deck, IsPermutationRejectsRepeatsAndStrangers) {
    Deal deal = DealForSeed(3);
    EXPECT_TRUE(IsPermutation(deal));
    Deal repeated = deal;
    // Both cards are still in range, so the repeat alone must cause the rejection.
    repeated[10] = repeated[11];
    EXPECT_FALSE(IsPermutation(repeated));
    Deal stranger = deal;
    // 0 and 53 lie just outside the valid ids 1 to 52.
    stranger[0] = 0;
    EXPECT_FALSE(IsPermutation(stranger));
    stranger[0] = 53;
    EXPECT_FALSE(IsPermutation(stranger));
}

// The game's own shuffle: seeded from the clock's fraction, 52 draws, once per
// game at its first deal.
TEST(Deck, GameShufflesOnceAtTheFirstDealFromTheClockFraction) {
    SoundOn = 1;
    FakeHost host;
    SplitMixSource splitmix;
    CountingSource rng(splitmix);
    // The fraction 0.125 times 10000 gives seed 1250, and binary floating point holds it exactly.
    FixedClock clock(43200.125);
    Game game(host, rng, clock);
    game.StartUp();
    EXPECT_EQ(rng.Draws(), 0u) << "start-up must not shuffle";
    for (int p = 0; p <= kDeckSize; ++p) {
        EXPECT_EQ(game.State().DeckCard[p], 0);
        EXPECT_EQ(game.State().DeckRank[p], 0);
    }
    game.GameMenu(1);
    EXPECT_EQ(rng.Draws(), 52u);
    EXPECT_EQ(rng.Seeds(), std::vector<std::uint32_t>{1250});
    const Deal expected = DealForSeed(1250);
    for (int p = 1; p <= kDeckSize; ++p) {
        EXPECT_EQ(game.State().DeckCard[p], expected[p - 1]);
    }
    EXPECT_EQ(game.State().DeckCard[0], 0);
    EXPECT_EQ(game.State().DeckRank[0], 0);

    // Placing cards draws nothing more; a new game at another time of day
    // with the same fraction deals the same cards again.
    game.DropOnBox(5, DragSource::deck());
    EXPECT_EQ(rng.Draws(), 52u);
    // The fraction is again 0.125. The generator has already been used, so the same cards can come
    // back only if the new game seeds it again; the counts add up to 104 draws and two seeds.
    clock.Set(7.125);
    game.NewGame(0);
    EXPECT_EQ(rng.Draws(), 104u);
    EXPECT_EQ(rng.Seeds(), (std::vector<std::uint32_t>{1250, 1250}));
    for (int p = 1; p <= kDeckSize; ++p) {
        EXPECT_EQ(game.State().DeckCard[p], expected[p - 1]);
    }
    EXPECT_SOUND(game);
}

}  // namespace
}  // namespace shucks::test
