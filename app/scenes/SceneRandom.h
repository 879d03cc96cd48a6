#pragma once

#include <cstdint>
#include <optional>

namespace brevanto::app {

// SplitMix64 when seeded; every value from the system's secure random source when not.
// The draw operations fix the sequence a seeded generator yields.
struct SceneRandom {
    std::optional<std::uint64_t> state;

    SceneRandom() = default;
    explicit SceneRandom(std::uint64_t seed) : state(seed) {}

    std::uint64_t next();
    // Uniform integer in [0, upperBound); upperBound > 0.
    std::uint64_t nextBelow(std::uint64_t upperBound);
    // Uniform double in the closed range lo...hi.
    double nextDouble(double lo, double hi);
    bool nextBool();
    // Uniform integer in the closed range lo...hi.
    std::int64_t nextInt(std::int64_t lo, std::int64_t hi);
};

}  // namespace brevanto::app
