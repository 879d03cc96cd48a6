#pragma once
// Whitespace trimming for stored lists and parsed text.
#include <string_view>

namespace palomir::trainer {

// `s` without its leading and trailing ASCII whitespace (space, \t \n \v \f \r).
constexpr std::string_view trim(std::string_view s) {
    constexpr std::string_view ws = " \t\n\r\f\v";
    const auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

}  // namespace palomir::trainer
