#pragma once
// Hash helpers for value records: combine field hashes in declaration order.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace palomir::trainer::hashing {

inline std::size_t mix(std::size_t seed, std::size_t h) {
    // 64-bit variant of boost::hash_combine.
    return seed ^ (h + 0x9e3779b97f4a7c15ULL + (seed << 12) + (seed >> 4));
}

template <class T>
std::size_t of(const T& v);

template <class T>
std::size_t of(const std::optional<T>& v) {
    return v ? mix(1, of(*v)) : 0;
}

template <class T>
std::size_t of(const std::vector<T>& v) {
    std::size_t seed = v.size();
    for (const auto& x : v) seed = mix(seed, of(x));
    return seed;
}

template <class T>
std::size_t of(const std::set<T>& v) {
    std::size_t seed = v.size();
    for (const auto& x : v) seed = mix(seed, of(x));
    return seed;
}

template <class T>
std::size_t of(const T& v) {
    if constexpr (std::is_floating_point_v<T>) {
        // +0 and -0 compare equal, so they must hash alike.
        return v == 0 ? 0 : std::hash<T>{}(v);
    } else {
        return std::hash<T>{}(v);
    }
}

template <class... Ts>
std::size_t all(const Ts&... fields) {
    std::size_t seed = 0;
    ((seed = mix(seed, of(fields))), ...);
    return seed;
}

}  // namespace palomir::trainer::hashing
