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
        using std::swap;
        drawSwaps(items.size(), [&](std::size_t i, std::size_t j) { swap(items[i], items[j]); });
    }
    // Which of `size` items shuffle() puts at each of the first `count`
    // positions, drawing exactly what it draws, without moving the items:
    // for a big pool of which only a few are kept.
    std::vector<std::size_t> shuffledPrefix(std::size_t size, std::size_t count);

    // The process-wide default generator, seeded from the system once.
    static std::shared_ptr<RandomSource> defaultSource();

    // Runs shuffle()'s draws, telling `swapAt(i, j)` each swap in order.
    template <class SwapAt>
    void drawSwaps(std::size_t size, SwapAt swapAt) {
        constexpr std::size_t kBlock = 512;
        std::uint64_t bits[kBlock];
        double scaled[kBlock];
        std::size_t at = 0, end = 0;
        auto next = [&](std::size_t swapsLeft) {
            if (at == end) {
                end = std::min(swapsLeft, kBlock);
                fillBits(bits, end);
                at = 0;
            }
            return bits[at++];
        };
        for (std::size_t i = size; i > 1;) {
            const std::size_t steps = std::min(i - 1, kBlock);
            // Apart from the draws, so the divisions run side by side.
            for (std::size_t k = 0; k < steps; ++k) scaled[k] = 2048.0 / static_cast<double>(i - k);
            for (std::size_t k = 0; k < steps; ++k, --i) {
                std::uint64_t r = next(i - 1);
                while (rejected(r, i)) r = next(i - 1);
                swapAt(i - 1, static_cast<std::size_t>(remainder(r, i, scaled[k])));
            }
        }
    }

    // Whether nextBelow(bound) draws again after `bits`.
    static bool rejected(std::uint64_t bits, std::uint64_t bound) {
        // 2^64 mod bound is below bound: only a draw below bound may fall under it.
        return bits < bound && bits < (0 - bound) % bound;
    }
    // bits % bound, without a 64-bit division for the large bounds a
    // shuffle of a big pool starts with: the quotient is estimated in
    // floating point from the top 53 bits and 2048 / bound (`scaled`), off
    // by at most one, and the remainder put right.
    static std::uint64_t remainder(std::uint64_t bits, std::uint64_t bound, double scaled) {
        if (bound < (std::uint64_t{1} << 14) || bound > (std::uint64_t{1} << 40)) return bits % bound;
        const double estimate = static_cast<double>(static_cast<std::int64_t>(bits >> 11)) * scaled;
        const auto quotient = static_cast<std::uint64_t>(static_cast<std::int64_t>(estimate));
        auto rest = static_cast<std::int64_t>(bits - quotient * bound);
        const auto b = static_cast<std::int64_t>(bound);
        while (rest < 0) rest += b;
        while (rest >= b) rest -= b;
        return static_cast<std::uint64_t>(rest);
    }
    static std::uint64_t remainder(std::uint64_t bits, std::uint64_t bound) {
        return remainder(bits, bound, 2048.0 / static_cast<double>(bound));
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
