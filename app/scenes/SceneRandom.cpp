/*
 * Produces random values from either a seeded, repeatable sequence or the system source. The other
 * draws all go through next(), directly or by way of nextBelow(), so with a seed the results
 * depend on the order of calls.
 */
#include "app/scenes/SceneRandom.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

namespace brevanto::app {

std::uint64_t SceneRandom::next() {
    if (state) {
        std::uint64_t z = (*state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    std::uint64_t value = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::size_t got = 0;
    // getrandom may deliver fewer bytes than asked or be interrupted, so the loop continues until
    // all eight are filled.
    while (got < sizeof value) {
        const ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
        if (n > 0) {
            got += std::size_t(n);
        } else if (n < 0 && errno != EINTR) {
            // No kernel source: fall back to the library's device so decoration still varies.
            std::random_device rd;
            return (std::uint64_t(rd()) << 32) ^ rd();
        }
    }
    return value;
}

// Scales a 64-bit draw by u and keeps the upper half of the product. Low halves under 2^64 mod u
// would favour some results and are redrawn; for u = 6 those are 0 to 3. A call may therefore
// consume several draws.
std::uint64_t SceneRandom::nextBelow(std::uint64_t u) {
    if (u == 0) return 0;
    unsigned __int128 m = (unsigned __int128)next() * u;
    std::uint64_t low = std::uint64_t(m);
    if (low < u) {
        const std::uint64_t t = (0 - u) % u;
        while (low < t) {
            m = (unsigned __int128)next() * u;
            low = std::uint64_t(m);
        }
    }
    return std::uint64_t(m >> 64);
}

double SceneRandom::nextDouble(double lo, double hi) {
    constexpr std::uint64_t two53 = 1ULL << 53;
    // The extra step makes hi itself reachable; n = 2^52 gives the midpoint.
    const std::uint64_t n = nextBelow(two53 + 1);
    if (n == two53) return hi;
    return lo + (hi - lo) * (double(n) * 0x1p-53);
}

bool SceneRandom::nextBool() { return ((next() >> 17) & 1) == 0; }

std::int64_t SceneRandom::nextInt(std::int64_t lo, std::int64_t hi) {
    // An empty or reversed range returns lo without using up a draw.
    if (hi <= lo) return lo;
    return lo + std::int64_t(nextBelow(std::uint64_t(hi - lo) + 1));
}

}  // namespace brevanto::app
