#pragma once
// Short texts of flight time and clock seconds. The units are fixed ASCII
// words, the same in every interface language.
#include <cstdint>
#include <string>

namespace palomir::trainer::domain {

struct FlightTime {
    // "45 min" up to 59 minutes, else "h:mm h" ("2:15 h").
    static std::string label(std::int32_t minutes);
    // label of whole minutes (truncated toward zero).
    static std::string studyClock(std::int32_t seconds);
    // Seconds left rounded up, "10 s"; 0 for negative or not-a-number.
    static std::string countdown(float secondsLeft);
    // "+45 s", "+2 min", "+1:05 min"; the "+" only when signed.
    static std::string deltaSeconds(std::int32_t seconds, bool signedText);
    // "+12 min" whatever the sign.
    static std::string delta(std::int32_t minutes);
};

}  // namespace palomir::trainer::domain
