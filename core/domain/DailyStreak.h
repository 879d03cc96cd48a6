#pragma once
// Moves the daily streak to a given local calendar day.
#include <chrono>

#include "core/domain/GameState.h"

namespace palomir::trainer::domain {

class TouchDailyStreakUseCase {
public:
    // The same record for today or the day before the stored one; else a copy
    // with the new streak, freezes, lastPlayedDay = today and todayXp = 0.
    // Freezes bridge a pause only when they cover every missed day.
    GameState invoke(const GameState& state, std::chrono::year_month_day today) const;
    GameState operator()(const GameState& state, std::chrono::year_month_day today) const {
        return invoke(state, today);
    }
};

}  // namespace palomir::trainer::domain
