#pragma once
// Turns a finished (or left) round into stored progress in one atomic update:
// streak touch, totals, per-subject counts, badges; then the round's result.
#include <chrono>
#include <functional>
#include <memory>

#include "core/data/GameStateRepository.h"
#include "core/domain/Badge.h"
#include "core/domain/DailyStreak.h"
#include "core/domain/Round.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::usecase {

class EndRoundUseCase {
public:
    using TodayProvider = std::function<std::chrono::year_month_day()>;

    // Today's date in the system's current time zone.
    static std::chrono::year_month_day systemToday();

    EndRoundUseCase(std::shared_ptr<data::GameStateRepository> state, domain::CheckBadgesUseCase checkBadges,
                    domain::TouchDailyStreakUseCase touchDailyStreak, TodayProvider today = &systemToday);

    // Scores whatever the round holds; calling it twice adds the round twice.
    async::Future<domain::RoundResult> invoke(const domain::RoundState& round);

    // The update of the stored progress, and the badges it unlocked.
    domain::BadgeCheckResult apply(const domain::GameState& stored, const domain::RoundState& round) const;
    // Whether an exam round reached the pass mark; none for learn rounds.
    static std::optional<bool> passed(const domain::RoundState& round);
    static std::int32_t answeredCount(const domain::RoundState& round);

private:
    // What an end works on; the update holds it, so it outlives this use case.
    struct Parts;
    std::shared_ptr<const Parts> parts_;
};

}  // namespace palomir::trainer::usecase
