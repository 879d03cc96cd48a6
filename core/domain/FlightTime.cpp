/*
 * Formats minutes and seconds as short texts, using integer arithmetic except for the countdown.
 */
#include "core/domain/FlightTime.h"

#include <cmath>
#include <limits>

namespace palomir::trainer::domain {

namespace {

std::string twoDigits(std::int32_t v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

std::string FlightTime::label(std::int32_t minutes) {
    // Negative values also end up here and print with their minus sign.
    if (minutes <= 59) return std::to_string(minutes) + " min";
    const std::int32_t h = minutes / 60;
    return std::to_string(h) + ":" + twoDigits(minutes - 60 * h) + " h";
}

// Leftover seconds are dropped: 3599 gives "59 min" and 3600 gives "1:00 h".
std::string FlightTime::studyClock(std::int32_t seconds) { return label(seconds / 60); }

std::string FlightTime::countdown(float secondsLeft) {
    std::int32_t n = 0;
    if (!std::isnan(secondsLeft) && secondsLeft >= 0.0f) {
        // Adding just under one before truncating rounds up: 9.2 becomes 10.199 and shows 10,
        // while 9.0 becomes 9.999 and stays 9.
        const float sum = secondsLeft + 0.999f;
        // Converting a float beyond the int32 range is undefined, so such values are capped,
        // infinity included.
        n = sum >= 2147483648.0f ? std::numeric_limits<std::int32_t>::max()
                                 : static_cast<std::int32_t>(sum);
    }
    return std::to_string(n) + " s";
}

std::string FlightTime::deltaSeconds(std::int32_t seconds, bool signedText) {
    const std::string prefix = signedText ? "+" : "";
    if (seconds <= 59) return prefix + std::to_string(seconds) + " s";
    const std::int32_t m = seconds / 60;
    const std::int32_t r = seconds - 60 * m;
    // Whole minutes drop the seconds: 120 gives "2 min", 65 gives "1:05 min".
    if (r == 0) return prefix + std::to_string(m) + " min";
    return prefix + std::to_string(m) + ":" + twoDigits(r) + " min";
}

std::string FlightTime::delta(std::int32_t minutes) { return "+" + std::to_string(minutes) + " min"; }

}  // namespace palomir::trainer::domain
