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

void RandomSource::fillBits(std::uint64_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = nextBits();
}

DefaultRandomSource::DefaultRandomSource() {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device(), device(), device(), device(), device()};
    std::uint32_t words[8];
    seq.generate(words, words + 8);
    for (int i = 0; i < 4; ++i) state_[i] = std::uint64_t{words[2 * i]} << 32 | words[2 * i + 1];
    // An all-zero state would stay zero.
    if ((state_[0] | state_[1] | state_[2] | state_[3]) == 0) state_[0] = 0x9e3779b97f4a7c15ULL;
}

std::uint64_t DefaultRandomSource::step() {
    auto rotl = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = rotl(state_[3], 45);
    return result;
}

std::uint64_t DefaultRandomSource::nextBits() {
    std::lock_guard lock(mutex_);
    return step();
}

void DefaultRandomSource::fillBits(std::uint64_t* out, std::size_t count) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count; ++i) out[i] = step();
}

std::uint64_t SeededRandomSource::nextBits() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace palomir::trainer
