#pragma once
// Source of random choices. The core's rules never hold a generator of their
// own: they draw from the source they are given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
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
        std::uint64_t bits[kBlock];
        std::uint32_t picks[kBlock];
        std::size_t at = 0, end = 0;
        for (std::size_t i = size; i > 1;) {
            if (at == end) {
                end = std::min(i - 1, kBlock);
                fillBits(bits, end);
                at = 0;
            }
            const std::size_t steps = std::min(end - at, i - 1);
            if (i <= std::numeric_limits<std::uint32_t>::max() && remainders(bits + at, i, steps, picks)) {
                // No draw of the run is rejected: one swap per draw.
                for (std::size_t k = 0; k < steps; ++k) swapAt(i - 1 - k, picks[k]);
                i -= steps;
                at += steps;
                continue;
            }
            // One by one, drawing again on a rejection, until the bits run out.
            while (at < end && i > 1) {
                const std::uint64_t r = bits[at++];
                if (rejected(r, i)) continue;
                swapAt(i - 1, static_cast<std::size_t>(r % i));
                --i;
            }
        }
    }

    // Whether nextBelow(bound) draws again after `bits`.
    static bool rejected(std::uint64_t bits, std::uint64_t bound) {
        // 2^64 mod bound is below bound: only a draw below bound may fall under it.
        return bits < bound && bits < (0 - bound) % bound;
    }
    // picks[k] = bits[k] % (bound - k) for k below `count`, without a 64-bit
    // division per draw where the bounds are large; bound below 2^32,
    // count at most 512 and at most bound. False when some bits[k] is below
    // its bound: only such a draw can be rejected, and it almost never comes
    // at the bounds of a big shuffle.
    static bool remainders(const std::uint64_t* bits, std::size_t bound, std::size_t count, std::uint32_t* picks);

private:
    static constexpr std::size_t kBlock = 512;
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
