/*
 * Folds a value's std::hash into a running seed; the order of calls affects the result.
 */
#pragma once

#include <cstddef>
#include <functional>

namespace palomir::trainer::design::detail {

template <typename T>
void hashCombine(std::size_t& seed, const T& v) {
    seed ^= std::hash<T>{}(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

}  // namespace palomir::trainer::design::detail
