#include "core/util/Random.h"

namespace palomir::trainer {

std::uint64_t RandomSource::nextBelow(std::uint64_t bound) {
    if (bound == 0) throw std::invalid_argument("bound must be positive");
    // Rejection keeps the draw uniform when bound does not divide 2^64.
    const std::uint64_t limit = -bound % bound;  // 2^64 mod bound
    for (;;) {
        std::uint64_t r = nextBits();
        if (r >= limit) return r % bound;
    }
}

std::shared_ptr<RandomSource> RandomSource::defaultSource() {
    static const auto& source = *new std::shared_ptr<RandomSource>(std::make_shared<DefaultRandomSource>());
    return source;
}

DefaultRandomSource::DefaultRandomSource() {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device()};
    engine_.seed(seq);
}

std::uint64_t DefaultRandomSource::nextBits() {
    std::lock_guard lock(mutex_);
    return engine_();
}

std::uint64_t SeededRandomSource::nextBits() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace palomir::trainer
