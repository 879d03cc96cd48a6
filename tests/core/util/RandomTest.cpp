#include "core/util/Random.h"

#include <algorithm>
#include <array>
#include <numeric>

#include <gtest/gtest.h>

using namespace palomir::trainer;

TEST(Random, seededSourceRepeatsItsSequence) {
    SeededRandomSource a(42), b(42), c(43);
    for (int i = 0; i < 5; ++i) {
        auto x = a.nextBits();
        EXPECT_EQ(x, b.nextBits());
        EXPECT_NE(x, c.nextBits());
    }
}

TEST(Random, nextBelowStaysInRangeAndRejectsZero) {
    SeededRandomSource r(1);
    for (std::uint64_t bound : {1ULL, 2ULL, 3ULL, 7ULL, 1000ULL}) {
        for (int i = 0; i < 200; ++i) EXPECT_LT(r.nextBelow(bound), bound);
    }
    EXPECT_THROW(r.nextBelow(0), std::invalid_argument);
}

TEST(Random, shuffleIsAPermutationAndReachesEveryOrder) {
    SeededRandomSource r(7);
    std::array<int, 6> seen{};  // 3! orders
    for (int i = 0; i < 600; ++i) {
        std::vector<int> v{0, 1, 2};
        r.shuffle(v);
        auto sorted = v;
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(sorted, (std::vector<int>{0, 1, 2}));
        int code = v[0] * 3 + v[1];  // 0..8, six distinct values for permutations
        static const int index[] = {-1, 0, 1, 2, -1, 3, 4, 5, -1};
        ++seen[index[code]];
    }
    for (int n : seen) EXPECT_GT(n, 60);  // about 100 each
    std::vector<int> empty, one{5};
    r.shuffle(empty);
    r.shuffle(one);
    EXPECT_EQ(one, std::vector<int>{5});
}

TEST(Random, defaultSourceIsOneSharedInstance) {
    EXPECT_EQ(RandomSource::defaultSource(), RandomSource::defaultSource());
    EXPECT_LT(RandomSource::defaultSource()->nextBelow(10), 10u);
}
