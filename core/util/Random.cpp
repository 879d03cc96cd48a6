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

std::vector<std::size_t> RandomSource::shuffledPrefix(std::size_t size, std::size_t count) {
    count = std::min(count, size);
    // The swaps are kept (4 bytes each) and walked back from the last one,
    // following only the positions asked for: a bitmap of the tracked
    // positions stays in the cache where the items would not.
    std::vector<std::uint32_t> swapWith(size);
    drawSwaps(size, [&](std::size_t i, std::size_t j) { swapWith[i] = static_cast<std::uint32_t>(j); });
    std::vector<std::size_t> from(count);
    std::vector<std::uint64_t> tracked((size + 63) / 64);
    auto mark = [&](std::size_t p, bool on) {
        if (on) tracked[p / 64] |= std::uint64_t{1} << (p % 64);
        else tracked[p / 64] &= ~(std::uint64_t{1} << (p % 64));
    };
    auto isTracked = [&](std::size_t p) { return (tracked[p / 64] >> (p % 64) & 1) != 0; };
    for (std::size_t p = 0; p < count; ++p) {
        from[p] = p;
        mark(p, true);
    }
    for (std::size_t i = 1; i < size; ++i) {
        const std::size_t j = swapWith[i];
        if (j == i || !(isTracked(i) || isTracked(j))) continue;
        const bool atI = isTracked(i), atJ = isTracked(j);
        for (auto& f : from) {
            if (f == i) f = j;
            else if (f == j) f = i;
        }
        mark(i, atJ);
        mark(j, atI);
    }
    return from;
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
