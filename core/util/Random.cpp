#include "core/util/Random.h"

#include <array>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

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

namespace {

// 0, 1, 2, ...: the steps of a block as doubles, so the bounds' scaling
// below runs as packed divisions.
constexpr auto kSteps = [] {
    std::array<double, 512> steps{};
    for (std::size_t k = 0; k < steps.size(); ++k) steps[k] = static_cast<double>(k);
    return steps;
}();

// From `k` on, for bounds of 2^14 and more: the quotient is estimated in
// floating point from the top 52 bits and 4096 / bound, off by at most one
// either way (quotients stay under 2^50), and the remainder put right
// without branches.
bool scaledPicks(const std::uint64_t* bits, std::size_t bound, std::size_t k, std::size_t count,
                 std::uint32_t* picks) {
    double scaled[512];
    const double top = static_cast<double>(bound);
    for (std::size_t m = k; m < count; ++m) scaled[m] = 4096.0 / (top - kSteps[m]);
    bool low = false;
    for (; k < count; ++k) {
        const std::uint64_t b = bound - k;
        low |= bits[k] < b;
        const double estimate = static_cast<double>(static_cast<std::int64_t>(bits[k] >> 12)) * scaled[k];
        const auto quotient = static_cast<std::uint64_t>(static_cast<std::int64_t>(estimate));
        auto rest = static_cast<std::int64_t>(bits[k] - quotient * b);
        const auto sb = static_cast<std::int64_t>(b);
        rest += sb & (rest >> 63);
        rest -= rest >= sb ? sb : 0;
        picks[k] = static_cast<std::uint32_t>(rest);
    }
    return !low;
}

#if defined(__x86_64__) && defined(__GNUC__)
// As scaledPicks, four at a time; the integer/double conversions go through
// 2^52, exact below it (the bits' top 52, the quotients under 2^50).
__attribute__((target("avx2"))) bool scaledPicksAvx2(const std::uint64_t* bits, std::size_t bound,
                                                      std::size_t count, std::uint32_t* picks) {
    const __m256i magicBits = _mm256_set1_epi64x(0x4330000000000000LL);
    const __m256d magic = _mm256_castsi256_pd(magicBits);
    const __m256i sign = _mm256_set1_epi64x(std::numeric_limits<std::int64_t>::min());
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i pack = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const auto b0 = static_cast<std::int64_t>(bound);
    __m256i b = _mm256_setr_epi64x(b0, b0 - 1, b0 - 2, b0 - 3);
    __m256d db = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(b, magicBits)), magic);
    const __m256i four = _mm256_set1_epi64x(4);
    const __m256d fourD = _mm256_set1_pd(4.0);
    const __m256d scale = _mm256_set1_pd(4096.0);
    __m256i low = _mm256_setzero_si256();
    std::size_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bits + k));
        const __m256d x = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(_mm256_srli_epi64(r, 12), magicBits)), magic);
        const __m256d estimate = _mm256_mul_pd(x, _mm256_div_pd(scale, db));
        const __m256i q = _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(estimate, magic)), magicBits);
        // q * b for b below 2^32, from q's two halves.
        const __m256i product =
            _mm256_add_epi64(_mm256_mul_epu32(q, b), _mm256_slli_epi64(_mm256_mul_epu32(_mm256_srli_epi64(q, 32), b), 32));
        __m256i rest = _mm256_sub_epi64(r, product);
        rest = _mm256_add_epi64(rest, _mm256_and_si256(b, _mm256_cmpgt_epi64(_mm256_setzero_si256(), rest)));
        rest = _mm256_sub_epi64(rest, _mm256_and_si256(b, _mm256_cmpgt_epi64(rest, _mm256_sub_epi64(b, one))));
        low = _mm256_or_si256(low, _mm256_cmpgt_epi64(_mm256_xor_si256(b, sign), _mm256_xor_si256(r, sign)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(picks + k),
                         _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(rest, pack)));
        b = _mm256_sub_epi64(b, four);
        db = _mm256_sub_pd(db, fourD);
    }
    return scaledPicks(bits, bound, k, count, picks) && _mm256_testz_si256(low, low);
}

bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
#endif

}  // namespace

bool RandomSource::remainders(const std::uint64_t* bits, std::size_t bound, std::size_t count, std::uint32_t* picks) {
    static_assert(kSteps.size() == kBlock);
    if (bound - count + 1 < (std::size_t{1} << 14)) {
        bool low = false;
        for (std::size_t k = 0; k < count; ++k) {
            low |= bits[k] < bound - k;
            picks[k] = static_cast<std::uint32_t>(bits[k] % (bound - k));
        }
        return !low;
    }
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2()) return scaledPicksAvx2(bits, bound, count, picks);
#endif
    return scaledPicks(bits, bound, 0, count, picks);
}

namespace {

// The picks and bitmap of a big pool's prefix, kept from one call to the
// next: fresh ones are mapped and faulted in page by page on every round
// start (2 MB at a million questions). One set is kept, as large as the
// largest pool yet; a call that finds it in use takes its own.
struct PrefixScratch {
    std::mutex mutex;
    std::vector<std::uint32_t> picks;
    std::vector<std::uint64_t> tracked;
};

PrefixScratch& prefixScratch() {
    static auto& scratch = *new PrefixScratch;
    return scratch;
}

}  // namespace

std::vector<std::size_t> RandomSource::shuffledPrefix(std::size_t size, std::size_t count) {
    count = std::min(count, size);
    std::vector<std::size_t> from(count);
    for (std::size_t p = 0; p < count; ++p) from[p] = p;
    if (size < 2) return from;
    // The picks are kept (4 bytes each, in draw order; each is written
    // before it is read) and walked back from the last one, following only
    // the positions asked for: a bitmap of the tracked positions stays in
    // the cache where the items would not.
    auto& scratch = prefixScratch();
    std::unique_lock kept(scratch.mutex, std::try_to_lock);
    std::unique_ptr<std::uint32_t[]> ownPicks;
    std::vector<std::uint64_t> ownTracked;
    std::uint32_t* picks = nullptr;
    if (kept) {
        if (scratch.picks.size() < size - 1) scratch.picks.resize(size - 1);
        picks = scratch.picks.data();
    } else {
        ownPicks.reset(new std::uint32_t[size - 1]);
        picks = ownPicks.get();
    }
    auto& tracked = kept ? scratch.tracked : ownTracked;
    tracked.assign((size + 63) / 64, 0);
    drawPicks(
        size, [&](std::size_t d) { return picks + d; }, [](std::size_t, std::size_t) {});
    auto swapWith = [&](std::size_t position) -> std::size_t { return picks[size - 1 - position]; };
    auto mark = [&](std::size_t p, bool on) {
        if (on) tracked[p / 64] |= std::uint64_t{1} << (p % 64);
        else tracked[p / 64] &= ~(std::uint64_t{1} << (p % 64));
    };
    auto isTracked = [&](std::size_t p) { return (tracked[p / 64] >> (p % 64) & 1) != 0; };
    for (std::size_t p = 0; p < count; ++p) mark(p, true);
    std::size_t i = 1;
    for (; i < count && i < size; ++i) {
        const std::size_t j = swapWith(i);
        if (j == i || !(isTracked(i) || isTracked(j))) continue;
        const bool atI = isTracked(i), atJ = isTracked(j);
        for (auto& f : from) {
            if (f == i) f = j;
            else if (f == j) f = i;
        }
        mark(i, atJ);
        mark(j, atI);
    }
    // From here on every tracked position lies below i: only a swap with
    // one of them moves it, up to i.
    for (; i < size; ++i) {
        const std::size_t j = swapWith(i);
        if (!isTracked(j)) continue;
        for (auto& f : from)
            if (f == j) f = i;
        mark(j, false);
        mark(i, true);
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

namespace {

inline std::uint64_t xoshiroStep(std::uint64_t& s0, std::uint64_t& s1, std::uint64_t& s2, std::uint64_t& s3) {
    auto rotl = [](std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); };
    const std::uint64_t result = rotl(s1 * 5, 7) * 9;
    const std::uint64_t t = s1 << 17;
    s2 ^= s0;
    s3 ^= s1;
    s1 ^= s2;
    s0 ^= s3;
    s2 ^= t;
    s3 = rotl(s3, 45);
    return result;
}

}  // namespace

std::uint64_t DefaultRandomSource::step() { return xoshiroStep(state_[0], state_[1], state_[2], state_[3]); }

std::uint64_t DefaultRandomSource::nextBits() {
    std::lock_guard lock(mutex_);
    return step();
}

void DefaultRandomSource::fillBits(std::uint64_t* out, std::size_t count) {
    std::lock_guard lock(mutex_);
    // The state in locals: `out` might alias it as far as the compiler knows.
    std::uint64_t s0 = state_[0], s1 = state_[1], s2 = state_[2], s3 = state_[3];
    for (std::size_t i = 0; i < count; ++i) out[i] = xoshiroStep(s0, s1, s2, s3);
    state_[0] = s0;
    state_[1] = s1;
    state_[2] = s2;
    state_[3] = s3;
}

std::uint64_t SeededRandomSource::nextBits() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace palomir::trainer
