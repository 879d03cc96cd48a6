/*
 * Works out the new streak from the number of calendar days since the last played day, paying for
 * gaps with freezes.
 */
#include "core/domain/DailyStreak.h"

#include <limits>

namespace palomir::trainer::domain {

namespace {

// Stays at the largest value, since signed overflow would be undefined.
std::int32_t plusOne(std::int32_t v) {
    return v == std::numeric_limits<std::int32_t>::max() ? v : v + 1;
}

}  // namespace

GameState TouchDailyStreakUseCase::invoke(const GameState& state,
                                          std::chrono::year_month_day today) const {
    using std::chrono::sys_days;
    std::int64_t d = 0;
    if (state.lastPlayedDay) {
        d = (sys_days{today} - sys_days{*state.lastPlayedDay}).count();
        if (d == 0 || d == -1) return state;
    }
    std::int32_t streak = 1;
    std::int32_t freeze = state.freeze;
    if (state.lastPlayedDay) {
        if (d == 1) {
            streak = plusOne(state.dailyStreak);
        } else {
            // From the 10th to the 13th d is 3 and missed is 2: two freezes continue the streak
            // and are used up, while a single one is kept and the streak restarts at 1. A stored
            // day further in the future makes missed negative, which also restarts it.
            const std::int64_t missed = d - 1;
            if (missed >= 1 && freeze >= missed) {
                freeze = static_cast<std::int32_t>(freeze - missed);
                streak = plusOne(state.dailyStreak);
            }
        }
    }
    GameState out = state;
    out.dailyStreak = streak;
    out.freeze = freeze;
    out.lastPlayedDay = today;
    out.todayXp = 0;
    return out;
}

}  // namespace palomir::trainer::domain
