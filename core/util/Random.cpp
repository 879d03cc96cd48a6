#include "core/util/Random.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <thread>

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

// A prefix's picks (one per swap) and cleared bitmap: the kept scratch
// where no other call holds it, else its own.
class PrefixBuffers {
public:
    explicit PrefixBuffers(std::size_t size) : scratch_(prefixScratch()), kept_(scratch_.mutex, std::try_to_lock) {
        if (kept_) {
            if (scratch_.picks.size() < size - 1) scratch_.picks.resize(size - 1);
            picks = scratch_.picks.data();
            tracked = &scratch_.tracked;
        } else {
            ownPicks_.reset(new std::uint32_t[size - 1]);
            picks = ownPicks_.get();
            tracked = &ownTracked_;
        }
        tracked->assign((size + 63) / 64, 0);
    }
    std::uint32_t* picks = nullptr;
    std::vector<std::uint64_t>* tracked = nullptr;

private:
    PrefixScratch& scratch_;
    std::unique_lock<std::mutex> kept_;
    std::unique_ptr<std::uint32_t[]> ownPicks_;
    std::vector<std::uint64_t> ownTracked_;
};

#if defined(__x86_64__) && defined(__GNUC__)
// The first swap from i up to last whose pick is marked in `tracked`, or
// last: eight picks a time against the bitmap. The picks are in draw
// order, the swap at i's at size - 1 - i.
__attribute__((target("avx2"))) std::size_t nextMarkedAvx2(const std::uint64_t* tracked, const std::uint32_t* picks,
                                                            std::size_t size, std::size_t i, std::size_t last) {
    const auto* words = reinterpret_cast<const int*>(tracked);  // bit p of the bitmap is bit p % 32 of word p / 32
    const __m256i low = _mm256_set1_epi32(31);
    for (; i + 8 <= last; i += 8) {
        // Lane l holds the pick of the swap at i + 7 - l.
        const __m256i j = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picks + (size - 8 - i)));
        const __m256i word = _mm256_i32gather_epi32(words, _mm256_srli_epi32(j, 5), 4);
        const __m256i bit = _mm256_slli_epi32(_mm256_srlv_epi32(word, _mm256_and_si256(j, low)), 31);
        if (const int lanes = _mm256_movemask_ps(_mm256_castsi256_ps(bit)))
            return i + 7 - static_cast<std::size_t>(31 - __builtin_clz(static_cast<unsigned>(lanes)));
    }
    for (; i < last; ++i) {
        const std::uint32_t j = picks[size - 1 - i];
        if (tracked[j / 64] >> (j % 64) & 1) return i;
    }
    return last;
}
#endif

// Follows the positions asked for back through the swaps, from the first
// swap's position up: `from` holds the item each of them ends with. The
// positions whose items are followed are marked in a bitmap, which stays
// in the cache where the items would not.
class PrefixWalk {
public:
    PrefixWalk(std::vector<std::size_t>& from, std::vector<std::uint64_t>& tracked)
        : from_(from), tracked_(tracked) {
        for (std::size_t p = 0; p < from_.size(); ++p) mark(p, true);
    }
    // The swaps from `first` up to `last`, their picks in draw order; runs
    // come in order, from the swap at 1 up.
    void run(const std::uint32_t* picks, std::size_t size, std::size_t first, std::size_t last) {
        std::size_t i = first;
        for (; i < last && i < from_.size(); ++i) early(i, picks[size - 1 - i]);
        // From here on every marked position lies below i: only a swap with
        // one of them moves it, up to i.
        while (i < last) {
#if defined(__x86_64__) && defined(__GNUC__)
            if (hasAvx2()) {
                i = nextMarkedAvx2(tracked_.data(), picks, size, i, last);
                if (i == last) break;
            }
#endif
            const std::size_t j = picks[size - 1 - i];
            if (isTracked(j)) {
                for (auto& f : from_)
                    if (f == j) f = i;
                mark(j, false);
                mark(i, true);
            }
            ++i;
        }
    }

private:
    void early(std::size_t i, std::size_t j) {
        if (j == i || !(isTracked(i) || isTracked(j))) return;
        const bool atI = isTracked(i), atJ = isTracked(j);
        for (auto& f : from_) {
            if (f == i) f = j;
            else if (f == j) f = i;
        }
        mark(i, atJ);
        mark(j, atI);
    }
    void mark(std::size_t p, bool on) {
        if (on) tracked_[p / 64] |= std::uint64_t{1} << (p % 64);
        else tracked_[p / 64] &= ~(std::uint64_t{1} << (p % 64));
    }
    bool isTracked(std::size_t p) const { return (tracked_[p / 64] >> (p % 64) & 1) != 0; }

    std::vector<std::size_t>& from_;
    std::vector<std::uint64_t>& tracked_;
};

// The block's draws, then the source's own: what drawing one by one meets.
class BlockThenSource final : public RandomSource {
public:
    BlockThenSource(const DrawBlock& block, std::uint64_t count, RandomSource& after)
        : block_(block), count_(count), after_(after) {}
    std::uint64_t nextBits() override {
        std::uint64_t bits;
        fillBits(&bits, 1);
        return bits;
    }
    void fillBits(std::uint64_t* out, std::size_t count) override {
        const auto fromBlock = static_cast<std::size_t>(std::min<std::uint64_t>(count, count_ - at_));
        block_.fill(out, at_, fromBlock);
        at_ += fromBlock;
        if (fromBlock < count) after_.fillBits(out + fromBlock, count - fromBlock);
    }

private:
    const DrawBlock& block_;
    const std::uint64_t count_;
    std::uint64_t at_ = 0;
    RandomSource& after_;
};

// A big prefix's picks are computed in chunks of this many swaps.
constexpr std::size_t kChunk = 16384;

// The chunks of one prefix, taken one at a time by its caller or a team
// thread. A thread touches the caller's picks only for a chunk it took, and
// the caller waits for every taken chunk, so nothing outlives the call but
// the job itself.
struct PickJob {
    PickJob(std::function<void(std::size_t)> compute, std::size_t chunks)
        : compute(std::move(compute)), chunks(chunks), state(new std::atomic<std::uint8_t>[chunks]) {
        for (std::size_t c = 0; c < chunks; ++c) state[c].store(kFree, std::memory_order_relaxed);
    }
    bool take(std::size_t c) {
        std::uint8_t free = kFree;
        return state[c].compare_exchange_strong(free, kTaken, std::memory_order_acq_rel);
    }
    void run(std::size_t c) {
        compute(c);
        state[c].store(kDone, std::memory_order_release);
    }
    // Chunk c computed, by the caller if no one took it yet.
    void await(std::size_t c) {
        if (take(c)) return run(c);
        for (int spins = 0; state[c].load(std::memory_order_acquire) != kDone; ++spins) {
            if (spins < 64) continue;
            std::this_thread::yield();
        }
    }
    // Nothing left running: chunks no one took are given up.
    void close() {
        for (std::size_t c = 0; c < chunks; ++c) {
            if (take(c)) state[c].store(kDone, std::memory_order_release);
            else await(c);
        }
    }
    static constexpr std::uint8_t kFree = 0, kTaken = 1, kDone = 2;
    const std::function<void(std::size_t)> compute;
    const std::size_t chunks;
    std::unique_ptr<std::atomic<std::uint8_t>[]> state;
    std::atomic<std::size_t> next{0};
};

// Threads beside the callers of big prefixes, started at the first one:
// one fewer than the cores, at most three. One job at a time; a caller that
// finds the team busy computes alone.
class PickTeam {
public:
    static PickTeam* shared() {
        static PickTeam* team = [] {
            const unsigned cores = std::thread::hardware_concurrency();
            return cores > 1 ? new PickTeam(std::min(cores - 1, 3u)) : nullptr;
        }();
        return team;
    }
    bool post(const std::shared_ptr<PickJob>& job) {
        {
            std::lock_guard lock(mutex_);
            if (current_) return false;
            current_ = job;
            ++generation_;
        }
        wake_.notify_all();
        return true;
    }
    void retire(const std::shared_ptr<PickJob>& job) {
        std::lock_guard lock(mutex_);
        if (current_ == job) current_.reset();
    }

private:
    explicit PickTeam(unsigned threads) {
        for (unsigned t = 0; t < threads; ++t) std::thread([this] { work(); }).detach();
    }
    void work() {
        std::uint64_t seen = 0;
        for (;;) {
            std::shared_ptr<PickJob> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return generation_ != seen; });
                seen = generation_;
                job = current_;
            }
            if (!job) continue;
            for (std::size_t c; (c = job->next.fetch_add(1, std::memory_order_relaxed)) < job->chunks;)
                if (job->take(c)) job->run(c);
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<PickJob> current_;
    std::uint64_t generation_ = 0;
};

}  // namespace

bool RandomSource::prefixFromBlock(const DrawBlock& block, std::size_t size, std::vector<std::size_t>& from) {
    PrefixBuffers buffers(size);
    std::uint32_t* picks = buffers.picks;
    auto& tracked = *buffers.tracked;
    // The swap at i is the (size - 1 - i)-th draw, below i + 1: the swaps
    // from a up to b are the draws from size - b on, below b down to a + 1.
    // Picks are kept in draw order, as the one-by-one path keeps them.
    std::atomic<bool> unsure{false};
    auto swaps = [size](std::size_t c) {
        return std::pair{std::max<std::size_t>(1, c * kChunk), std::min(size, (c + 1) * kChunk)};
    };
    auto compute = [&](std::size_t c) {
        std::uint64_t bits[kBlock];
        const auto [first, last] = swaps(c);
        for (std::size_t a = first; a < last;) {
            const std::size_t b = std::min(last, a + kBlock);
            block.fill(bits, size - b, b - a);
            if (!remainders(bits, b, b - a, picks + (size - b))) unsure.store(true, std::memory_order_relaxed);
            a = b;
        }
    };
    const std::size_t chunks = (size + kChunk - 1) / kChunk;
    auto job = std::make_shared<PickJob>(compute, chunks);
    PickTeam* team = chunks > 1 ? PickTeam::shared() : nullptr;
    const bool helped = team && team->post(job);
    PrefixWalk walk(from, tracked);
    bool sure = true;
    for (std::size_t c = 0; c < chunks; ++c) {
        job->await(c);
        // A draw below its bound may be rejected: the walk is of no use.
        if (unsure.load(std::memory_order_relaxed)) {
            sure = false;
            break;
        }
        const auto [first, last] = swaps(c);
        walk.run(picks, size, first, last);
    }
    job->close();
    if (helped) team->retire(job);
    return sure;
}

std::vector<std::size_t> RandomSource::shuffledPrefix(std::size_t size, std::size_t count) {
    count = std::min(count, size);
    std::vector<std::size_t> from(count);
    for (std::size_t p = 0; p < count; ++p) from[p] = p;
    if (size < 2) return from;
    if (size > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("Too many items to shuffle");
    if (auto block = takeDraws(size - 1)) {
        if (prefixFromBlock(*block, size, from)) return from;
        // A draw there may be rejected: drawn again one by one, the block's first.
        BlockThenSource oneByOne(*block, size - 1, *this);
        return oneByOne.shuffledPrefix(size, count);
    }
    // The picks are kept (4 bytes each, in draw order; each is written
    // before it is read) and walked back from the last one.
    PrefixBuffers buffers(size);
    std::uint32_t* picks = buffers.picks;
    auto& tracked = *buffers.tracked;
    drawPicks(
        size, [&](std::size_t d) { return picks + d; }, [](std::size_t, std::size_t) {});
    PrefixWalk(from, tracked).run(picks, size, 1, size);
    return from;
}

std::unique_ptr<DrawBlock> RandomSource::takeDraws(std::uint64_t) { return nullptr; }

void RandomSource::fillBits(std::uint64_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = nextBits();
}

namespace {

constexpr std::uint64_t kGamma = 0x9e3779b97f4a7c15ULL;

inline std::uint64_t splitMix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The draws after the counter `state`, one mix per index.
void splitMixFill(std::uint64_t state, std::uint64_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) out[i] = splitMix(state + (i + 1) * kGamma);
}

class SplitMixDraws final : public DrawBlock {
public:
    explicit SplitMixDraws(std::uint64_t state) : state_(state) {}
    void fill(std::uint64_t* out, std::uint64_t from, std::size_t count) const override {
        splitMixFill(state_ + from * kGamma, out, count);
    }

private:
    std::uint64_t state_;
};

}  // namespace

DefaultRandomSource::DefaultRandomSource() {
    std::random_device device;
    std::seed_seq seq{device(), device(), device(), device(), device(), device(), device(), device()};
    std::uint32_t words[2];
    seq.generate(words, words + 2);
    state_ = std::uint64_t{words[0]} << 32 | words[1];
}

std::uint64_t DefaultRandomSource::nextBits() {
    std::lock_guard lock(mutex_);
    return splitMix(state_ += kGamma);
}

void DefaultRandomSource::fillBits(std::uint64_t* out, std::size_t count) {
    std::lock_guard lock(mutex_);
    splitMixFill(state_, out, count);
    state_ += count * kGamma;
}

std::unique_ptr<DrawBlock> DefaultRandomSource::takeDraws(std::uint64_t count) {
    std::lock_guard lock(mutex_);
    auto block = std::make_unique<SplitMixDraws>(state_);
    state_ += count * kGamma;
    return block;
}

std::uint64_t SeededRandomSource::nextBits() { return splitMix(state_ += kGamma); }

void SeededRandomSource::fillBits(std::uint64_t* out, std::size_t count) {
    splitMixFill(state_, out, count);
    state_ += count * kGamma;
}

std::unique_ptr<DrawBlock> SeededRandomSource::takeDraws(std::uint64_t count) {
    auto block = std::make_unique<SplitMixDraws>(state_);
    state_ += count * kGamma;
    return block;
}

}  // namespace palomir::trainer
