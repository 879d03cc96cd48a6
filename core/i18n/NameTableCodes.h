#pragma once
#include <array>
#include <string_view>

namespace palomir::trainer::i18n::detail {

// Language order of the badge and rank tables.
inline constexpr std::array<std::string_view, 28> kNameTableCodes{
    "DE", "EN", "FR", "NL", "SL", "IC", "RO", "ES", "IT", "PT", "PL", "CS", "SK", "HU",
    "SV", "DA", "FI", "ET", "LV", "LT", "EL", "BG", "HR", "GA", "MT", "RU", "AR", "ZH"};

}  // namespace palomir::trainer::i18n::detail
