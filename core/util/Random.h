#pragma once
// Source of random choices. The core's rules never hold a generator of their
// own: they draw from the source they are given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace palomir::trainer {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // 64 uniformly random bits.
    virtual std::uint64_t nextBits() = 0;
    // The next `count` values of nextBits, in order, into `out`. A source
    // that locks per draw hands them over under one lock.
    virtual void fillBits(std::uint64_t* out, std::size_t count);

    // Uniform in [0, bound); bound must be at least 1.
    std::uint64_t nextBelow(std::uint64_t bound);

    // Uniform shuffle: from the last position down to the second, swap each
    // element with one at a uniformly drawn position at or before it. The
    // draws are nextBelow's, one after the other; the bits are fetched a
    // block at a time, never more than the swaps left still need, so the
    // source ends where drawing one by one leaves it.
    template <class T>
    void shuffle(std::vector<T>& items) {
        constexpr std::size_t kBlock = 512;
        std::uint64_t block[kBlock];
        std::size_t at = 0, end = 0;
        for (std::size_t i = items.size(); i > 1; --i) {
            std::uint64_t r;
            do {
                if (at == end) {
                    end = std::min<std::size_t>(i - 1, kBlock);
                    fillBits(block, end);
                    at = 0;
                }
                r = block[at++];
            } while (rejected(r, i));
            using std::swap;
            swap(items[i - 1], items[static_cast<std::size_t>(remainder(r, i))]);
        }
    }

    // The process-wide default generator, seeded from the system once.
    static std::shared_ptr<RandomSource> defaultSource();

    // Whether nextBelow(bound) draws again after `bits`.
    static bool rejected(std::uint64_t bits, std::uint64_t bound) {
        // 2^64 mod bound is below bound: only a draw below bound may fall under it.
        return bits < bound && bits < (0 - bound) % bound;
    }
    // bits % bound, without a 64-bit division for the large bounds a
    // shuffle of a big pool starts with: the quotient estimated in floating
    // point is off by at most a few, and the remainder put right.
    static std::uint64_t remainder(std::uint64_t bits, std::uint64_t bound) {
        if (bound < (std::uint64_t{1} << 14) || bound > (std::uint64_t{1} << 40)) return bits % bound;
        const double estimate = static_cast<double>(bits) / static_cast<double>(bound);
        const auto quotient = static_cast<std::uint64_t>(static_cast<std::int64_t>(estimate));
        auto rest = static_cast<std::int64_t>(bits - quotient * bound);
        const auto b = static_cast<std::int64_t>(bound);
        while (rest < 0) rest += b;
        while (rest >= b) rest -= b;
        return static_cast<std::uint64_t>(rest);
    }
};

// Thread-safe generator (xoshiro256**) seeded from std::random_device: a
// shuffle of a million questions draws a million times, which the Mersenne
// twister took several times longer over.
class DefaultRandomSource final : public RandomSource {
public:
    DefaultRandomSource();
    std::uint64_t nextBits() override;
    void fillBits(std::uint64_t* out, std::size_t count) override;

private:
    std::uint64_t step();
    std::mutex mutex_;
    std::uint64_t state_[4];
};

// Deterministic sequence for tests and benchmarks (SplitMix64).
class SeededRandomSource final : public RandomSource {
public:
    explicit SeededRandomSource(std::uint64_t seed) : state_(seed) {}
    std::uint64_t nextBits() override;

private:
    std::uint64_t state_;
};

}  // namespace palomir::trainer
