#pragma once
// Source of random choices. The core's rules never hold a generator of their
// own: they draw from the source they are given.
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

    // Uniform in [0, bound); bound must be at least 1.
    std::uint64_t nextBelow(std::uint64_t bound);

    // Uniform shuffle: from the last position down to the second, swap each
    // element with one at a uniformly drawn position at or before it.
    template <class T>
    void shuffle(std::vector<T>& items) {
        for (std::size_t i = items.size(); i > 1; --i) {
            std::size_t j = static_cast<std::size_t>(nextBelow(i));
            using std::swap;
            swap(items[i - 1], items[j]);
        }
    }

    // The process-wide default generator, seeded from the system once.
    static std::shared_ptr<RandomSource> defaultSource();
};

// Thread-safe generator seeded from std::random_device.
class DefaultRandomSource final : public RandomSource {
public:
    DefaultRandomSource();
    std::uint64_t nextBits() override;

private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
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
