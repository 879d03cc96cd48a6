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

// Draws of a counter-based source, computed where they are needed instead
// of one after the other: fill(out, from, count) gives what the from-th to
// the (from + count - 1)-th nextBits after the block was taken would give.
class DrawBlock {
public:
    virtual ~DrawBlock() = default;
    virtual void fill(std::uint64_t* out, std::uint64_t from, std::size_t count) const = 0;
};

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // 64 uniformly random bits.
    virtual std::uint64_t nextBits() = 0;
    // The next `count` values of nextBits, in order, into `out`. A source
    // that locks per draw hands them over under one lock.
    virtual void fillBits(std::uint64_t* out, std::size_t count);

    // The next `count` draws as a block, the source moved past them; null,
    // and the source left as it was, where a draw cannot be computed from
    // its index.
    virtual std::unique_ptr<DrawBlock> takeDraws(std::uint64_t count);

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
        std::uint32_t picks[kBlock];
        drawPicks(
            items.size(), [&](std::size_t) { return picks; },
            [&](std::size_t position, std::size_t steps) {
                for (std::size_t k = 0; k < steps; ++k) swap(items[position - k], items[picks[k]]);
            });
    }
    // Which of `size` items shuffle() puts at each of the first `count`
    // positions, drawing exactly what it draws, without moving the items:
    // for a big pool of which only a few are kept.
    std::vector<std::size_t> shuffledPrefix(std::size_t size, std::size_t count);

    // The process-wide default generator, seeded from the system once.
    static std::shared_ptr<RandomSource> defaultSource();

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

    // shuffledPrefix's walk over draws taken as a block; false when a draw
    // might have been rejected, `from` then of no use.
    static bool prefixFromBlock(const DrawBlock& block, std::size_t size, std::vector<std::size_t>& from);

    // shuffle()'s draws as picks in draw order: the d-th swap exchanges
    // position size - 1 - d with its pick. `at(d)` is where the picks from
    // the d-th on go, with room for a block of them, and `run(position,
    // steps)` is told once they are there, `position` being the first
    // swap's.
    template <class At, class Run>
    void drawPicks(std::size_t size, At at, Run run) {
        if (size > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("Too many items to shuffle");
        std::uint64_t bits[kBlock];
        std::size_t next = 0, end = 0;
        for (std::size_t i = size; i > 1;) {
            if (next == end) {
                end = std::min(i - 1, kBlock);
                fillBits(bits, end);
                next = 0;
            }
            const std::size_t steps = std::min(end - next, i - 1);
            if (remainders(bits + next, i, steps, at(size - i))) {
                // No draw of the run is rejected: one swap per draw.
                run(i - 1, steps);
                i -= steps;
                next += steps;
                continue;
            }
            // One by one, drawing again on a rejection, until the bits run out.
            while (next < end && i > 1) {
                const std::uint64_t r = bits[next++];
                if (rejected(r, i)) continue;
                *at(size - i) = static_cast<std::uint32_t>(r % i);
                run(i - 1, 1);
                --i;
            }
        }
    }
};

// Thread-safe SplitMix64 seeded from std::random_device. Its draws are a
// counter run through a mix, so a shuffle of a million questions computes
// them in blocks, in any order, instead of one after the other.
class DefaultRandomSource final : public RandomSource {
public:
    DefaultRandomSource();
    std::uint64_t nextBits() override;
    void fillBits(std::uint64_t* out, std::size_t count) override;
    std::unique_ptr<DrawBlock> takeDraws(std::uint64_t count) override;

private:
    std::mutex mutex_;
    std::uint64_t state_;
};

// Deterministic sequence for tests and benchmarks (SplitMix64).
class SeededRandomSource final : public RandomSource {
public:
    explicit SeededRandomSource(std::uint64_t seed) : state_(seed) {}
    std::uint64_t nextBits() override;
    void fillBits(std::uint64_t* out, std::size_t count) override;
    std::unique_ptr<DrawBlock> takeDraws(std::uint64_t count) override;

private:
    std::uint64_t state_;
};

}  // namespace palomir::trainer
