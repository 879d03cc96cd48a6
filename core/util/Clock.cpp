/*
 * Derives local calendar dates by shifting an instant by its UTC offset, and supplies the
 * system-backed clock, whose offset comes from the process's time zone.
 */
#include "core/util/Clock.h"

#include <ctime>

namespace palomir::trainer {

std::chrono::year_month_day Clock::localDate(Instant at) const {
    auto local = at + utcOffset(at);
    // Flooring rather than truncating keeps instants before 1970 on their own day.
    return std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(local)};
}

std::shared_ptr<Clock> Clock::system() {
    // Allocated once and never deleted, so it stays usable during static destruction at exit.
    static const auto& clock = *new std::shared_ptr<Clock>(std::make_shared<SystemClock>());
    return clock;
}

Clock::Instant SystemClock::now() const { return std::chrono::system_clock::now(); }

std::chrono::seconds SystemClock::utcOffset(Instant at) const {
    std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    localtime_r(&t, &local);
    return std::chrono::seconds{local.tm_gmtoff};
}

}  // namespace palomir::trainer
