#pragma once
// ISO-8601 texts of calendar dates ("2025-03-07") and UTC instants
// ("2025-03-07T10:15:30Z", fraction in 3, 6 or 9 digits, left out when zero).
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace palomir::trainer {

std::string formatIsoDate(std::chrono::year_month_day date);
// Strict: four-digit year, two-digit month and day, a real calendar date.
std::optional<std::chrono::year_month_day> parseIsoDate(std::string_view text);

std::string formatIsoInstant(std::chrono::system_clock::time_point at);
// Accepts "yyyy-MM-ddTHH:mm:ss[.f{1,9}]Z"; anything else gives nothing.
std::optional<std::chrono::system_clock::time_point> parseIsoInstant(std::string_view text);

}  // namespace palomir::trainer
