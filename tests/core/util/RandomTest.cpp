#include "core/util/Random.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <set>
#include <thread>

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

namespace {

// The shuffle as drawn one nextBelow at a time: what a shuffle must give.
template <class T>
void shuffleOneByOne(RandomSource& random, std::vector<T>& items) {
    for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[random.nextBelow(i)]);
}

// 0..n-1 shuffled by `a` and, one draw at a time, by `b` into `oneByOne`: the same order.
void shuffleBothWays(RandomSource& a, RandomSource& b, std::size_t n, std::vector<std::uint32_t>& oneByOne) {
    std::vector<std::uint32_t> x(n);
    oneByOne.resize(n);
    std::iota(x.begin(), x.end(), 0u);
    std::iota(oneByOne.begin(), oneByOne.end(), 0u);
    a.shuffle(x);
    shuffleOneByOne(b, oneByOne);
    ASSERT_EQ(x, oneByOne) << n;
}

// Replays a fixed list of bits (then zeros), so rejected draws can be forced.
class ScriptedSource final : public RandomSource {
public:
    explicit ScriptedSource(std::vector<std::uint64_t> bits) : bits_(std::move(bits)) {}
    std::uint64_t nextBits() override { return at_ < bits_.size() ? bits_[at_++] : 0; }
    std::size_t taken() const { return at_; }

private:
    std::vector<std::uint64_t> bits_;
    std::size_t at_ = 0;
};

}  // namespace

TEST(Random, shuffleDrawsAsOneNextBelowPerSwapAndLeavesTheSourceThere) {
    // Sizes around the block the bits are fetched in, and a large pool.
    for (std::size_t n : {2u, 3u, 511u, 512u, 513u, 1025u, 20000u, 300000u}) {
        SeededRandomSource a(n), b(n);
        std::vector<std::uint32_t> y;
        ASSERT_NO_FATAL_FAILURE(shuffleBothWays(a, b, n, y));
        EXPECT_EQ(a.nextBits(), b.nextBits()) << n;
    }
}

TEST(Random, shuffleDrawsAgainWhereNextBelowRejects) {
    // 2^64 mod 3 is 1: a draw of 0 for the bound 3 is rejected and redrawn.
    const std::vector<std::uint64_t> bits{0, 0, 5, 7, 0, 1};
    ScriptedSource a(bits), b(bits);
    std::vector<int> x{1, 2, 3}, y{1, 2, 3};
    a.shuffle(x);
    shuffleOneByOne(b, y);
    EXPECT_EQ(x, y);
    EXPECT_EQ(a.taken(), b.taken());
    EXPECT_EQ(a.taken(), 4u);
}

TEST(Random, remaindersAreTheExactModulo) {
    SeededRandomSource r(11);
    const std::uint64_t top = ~std::uint64_t{0};
    // Runs of bounds below, across and above where the estimate takes over,
    // of every length up to a block, so packed runs end at every offset.
    for (std::uint64_t bound : {2ULL, 3ULL, 600ULL, 16383ULL, 16384ULL, 16390ULL, 16800ULL, 99991ULL, 1000000ULL,
                                1048576ULL, 123456789ULL, (1ULL << 32) - 1}) {
        for (std::size_t count : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{512}}) {
            count = std::min<std::size_t>(count, bound);
            std::vector<std::uint64_t> bits;
            while (bits.size() < count) {
                const std::uint64_t b = bound - bits.size();
                for (std::uint64_t v : {top, top - 1, top - b, top / b * b, top / b * b - 1, b * 12345, r.nextBits()})
                    if (bits.size() < count) bits.push_back(v);
            }
            std::vector<std::uint32_t> picks(count);
            ASSERT_TRUE(RandomSource::remainders(bits.data(), bound, count, picks.data())) << bound;
            for (std::size_t k = 0; k < count; ++k)
                ASSERT_EQ(picks[k], bits[k] % (bound - k)) << bits[k] << " % " << bound - k;
        }
        // A draw below its bound is told, wherever in the run it falls.
        const std::size_t count = std::min<std::size_t>(bound, 9);
        for (std::size_t low = 0; low < count; ++low) {
            std::vector<std::uint64_t> bits(count, top);
            bits[low] = bound - low - 1;
            std::vector<std::uint32_t> picks(count);
            EXPECT_FALSE(RandomSource::remainders(bits.data(), bound, count, picks.data())) << bound << " " << low;
        }
    }
}

namespace {

// The seeded sequence with every 997th draw 0, which nextBelow rejects for
// every bound but a power of two.
class RejectingSource final : public RandomSource {
public:
    explicit RejectingSource(std::uint64_t seed) : seeded_(seed) {}
    std::uint64_t nextBits() override { return ++drawn_ % 997 == 0 ? 0 : seeded_.nextBits(); }

private:
    SeededRandomSource seeded_;
    std::uint64_t drawn_ = 0;
};

}  // namespace

TEST(Random, bigShuffleDrawsAgainWhereNextBelowRejects) {
    for (std::size_t n : {3000u, 70000u}) {
        RejectingSource a(n), b(n), c(n);
        std::vector<std::uint32_t> y;
        ASSERT_NO_FATAL_FAILURE(shuffleBothWays(a, b, n, y));
        const std::vector<std::size_t> first(y.begin(), y.begin() + 30);
        EXPECT_EQ(c.shuffledPrefix(n, 30), first) << n;
        const auto next = b.nextBits();
        EXPECT_EQ(a.nextBits(), next) << n;
        EXPECT_EQ(c.nextBits(), next) << n;
    }
}

TEST(Random, shuffledPrefixNamesWhatTheShufflePutsFirst) {
    for (std::size_t n : {0u, 1u, 2u, 3u, 513u, 40000u}) {
        for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{8}, n}) {
            SeededRandomSource a(n * 31 + count), b(n * 31 + count);
            std::vector<std::size_t> items(n);
            std::iota(items.begin(), items.end(), std::size_t{0});
            shuffleOneByOne(b, items);
            items.resize(std::min(count, n));
            ASSERT_EQ(a.shuffledPrefix(n, count), items) << n << " " << count;
            EXPECT_EQ(a.nextBits(), b.nextBits()) << n << " " << count;
        }
    }
}

// The prefix's scratch is kept between calls and taken by one call at a
// time: a smaller pool after a larger one, and calls from several threads
// at once (all but one on scratch of their own), name what one shuffle does.
TEST(Random, shuffledPrefixKeepsToItsOwnPoolAcrossCallsAndThreads) {
    auto expected = [](std::size_t n, std::uint64_t seed) {
        SeededRandomSource s(seed);
        std::vector<std::size_t> items(n);
        std::iota(items.begin(), items.end(), std::size_t{0});
        shuffleOneByOne(s, items);
        items.resize(std::min<std::size_t>(8, n));
        return items;
    };
    const std::vector<std::size_t> sizes = {70000, 600, 70000, 2, 9000};
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        SeededRandomSource s(k);
        EXPECT_EQ(s.shuffledPrefix(sizes[k], 8), expected(sizes[k], k)) << sizes[k];
    }
    std::vector<std::vector<std::size_t>> got(6);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                SeededRandomSource s(100 + t);
                got[t] = s.shuffledPrefix(20000 + 1000 * t, 8);
            }
        });
    }
    for (auto& th : threads) th.join();
    for (std::size_t t = 0; t < got.size(); ++t) EXPECT_EQ(got[t], expected(20000 + 1000 * t, 100 + t)) << t;
}

TEST(Random, blocksOfDrawsAreTheDrawsOneByOne) {
    SeededRandomSource a(5), b(5);
    auto block = a.takeDraws(10);
    std::vector<std::uint64_t> oneByOne(11);
    for (auto& v : oneByOne) v = b.nextBits();
    std::uint64_t middle[3];
    block->fill(middle, 2, 3);
    EXPECT_EQ(std::vector<std::uint64_t>(middle, middle + 3),
              std::vector<std::uint64_t>(oneByOne.begin() + 2, oneByOne.begin() + 5));
    EXPECT_EQ(a.nextBits(), oneByOne[10]);

    // The shared source moves on past every draw it hands out, however it hands them.
    DefaultRandomSource d;
    std::uint64_t bits[8];
    d.fillBits(bits, 4);
    d.takeDraws(3)->fill(bits + 4, 0, 3);
    bits[7] = d.nextBits();
    EXPECT_EQ(std::set<std::uint64_t>(bits, bits + 8).size(), 8u);
}

namespace {

// The seeded sequence with every `period`-th draw 0, which nextBelow
// rejects for every bound but a power of two, one by one and as blocks.
class RejectingBlocks final : public RandomSource {
public:
    RejectingBlocks(std::uint64_t seed, std::uint64_t period)
        : seeded_(SeededRandomSource(seed).takeDraws(~std::uint64_t{0})), period_(period) {}
    std::uint64_t nextBits() override { return at(drawn_++); }
    std::unique_ptr<DrawBlock> takeDraws(std::uint64_t count) override {
        struct Block final : DrawBlock {
            Block(const RejectingBlocks& source, std::uint64_t first) : source(source), first(first) {}
            void fill(std::uint64_t* out, std::uint64_t from, std::size_t count) const override {
                for (std::size_t k = 0; k < count; ++k) out[k] = source.at(first + from + k);
            }
            const RejectingBlocks& source;
            const std::uint64_t first;
        };
        auto block = std::make_unique<Block>(*this, drawn_);
        drawn_ += count;
        return block;
    }

private:
    std::uint64_t at(std::uint64_t n) const {
        if ((n + 1) % period_ == 0) return 0;
        std::uint64_t bits;
        seeded_->fill(&bits, n, 1);
        return bits;
    }
    std::unique_ptr<DrawBlock> seeded_;
    std::uint64_t period_;
    std::uint64_t drawn_ = 0;
};

// What the first `count` positions of 0..n-1 hold after a one-by-one shuffle.
template <class Source>
std::vector<std::size_t> firstOneByOne(Source&& source, std::size_t n, std::size_t count) {
    std::vector<std::size_t> items(n);
    std::iota(items.begin(), items.end(), std::size_t{0});
    shuffleOneByOne(source, items);
    items.resize(std::min(count, n));
    return items;
}

}  // namespace

// Big pools are drawn in chunks, several at once: sizes around a chunk's
// edge and many chunks give what one draw at a time gives, and so do
// blocks that hold a rejected draw early, late or often.
TEST(Random, bigPrefixesDrawnInChunksNameWhatTheShufflePutsFirst) {
    for (std::size_t n : {16383u, 16384u, 16385u, 49153u, 300000u}) {
        SeededRandomSource a(n), b(n);
        ASSERT_EQ(a.shuffledPrefix(n, 30), firstOneByOne(b, n, 30)) << n;
        EXPECT_EQ(a.nextBits(), b.nextBits()) << n;
    }
    for (std::size_t n : {70000u, 300000u}) {
        for (std::uint64_t period : {std::uint64_t{997}, std::uint64_t{n - 3}, std::uint64_t{n / 2}}) {
            RejectingBlocks a(n, period), b(n, period);
            ASSERT_EQ(a.shuffledPrefix(n, 30), firstOneByOne(b, n, 30)) << n << " " << period;
            EXPECT_EQ(a.nextBits(), b.nextBits()) << n << " " << period;
        }
    }
    // Several big prefixes at once: one has the helping threads, the others draw alone.
    std::vector<std::vector<std::size_t>> got(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < got.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) got[t] = SeededRandomSource(t).shuffledPrefix(120000 + t, 30);
        });
    for (auto& th : threads) th.join();
    for (std::size_t t = 0; t < got.size(); ++t)
        EXPECT_EQ(got[t], firstOneByOne(SeededRandomSource(t), 120000 + t, 30)) << t;
}
