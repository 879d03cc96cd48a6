/*
 * Adds a round's answers to the stored game state inside the repository's update, then builds the
 * round result once that update has succeeded. The daily streak is settled first, the totals and
 * per-subject counts are added to its outcome, and the badge check comes last so that it judges
 * the new numbers. The update hands on only the new state, so the unlocked badges reach the result
 * step through a vector that both callbacks share.
 */
#include "core/usecase/EndRoundUseCase.h"

#include <algorithm>

#include "core/usecase/Chain.h"
#include "core/util/Clock.h"

namespace palomir::trainer::usecase {

using domain::GameState;
using domain::RoundState;

std::chrono::year_month_day EndRoundUseCase::systemToday() { return Clock::system()->today(); }

struct EndRoundUseCase::Parts {
    std::shared_ptr<data::GameStateRepository> state;
    domain::CheckBadgesUseCase checkBadges;
    domain::TouchDailyStreakUseCase touchDailyStreak;
    TodayProvider today;

    domain::BadgeCheckResult apply(const GameState& stored, const RoundState& round) const;
};

EndRoundUseCase::EndRoundUseCase(std::shared_ptr<data::GameStateRepository> state,
                                 domain::CheckBadgesUseCase checkBadges,
                                 domain::TouchDailyStreakUseCase touchDailyStreak, TodayProvider today)
    : parts_(std::make_shared<const Parts>(Parts{std::move(state), checkBadges, touchDailyStreak, std::move(today)})) {}

std::int32_t EndRoundUseCase::answeredCount(const RoundState& round) {
    // The shorter list decides: 3 answers to 10 questions give 3. This also keeps the index loop
    // in Parts::apply within both lists.
    return static_cast<std::int32_t>(std::min(round.answerLog.size(), round.questions.size()));
}

std::optional<bool> EndRoundUseCase::passed(const RoundState& round) {
    if (round.mode != domain::RoundMode::EXAM) return std::nullopt;
    // Over every question of the round: an exam left early has not been passed
    // on the few answers it got.
    const std::int64_t total = static_cast<std::int64_t>(round.questions.size());
    if (answeredCount(round) == 0 || total == 0) return false;
    // Widened before the multiplication so that it cannot overflow, and the division drops the
    // fraction: 2 correct of 3 give 66, not 67.
    return static_cast<std::int64_t>(round.correct) * 100 / total >= domain::RoundResult::EXAM_PASS_PERCENT;
}

domain::BadgeCheckResult EndRoundUseCase::apply(const GameState& stored, const RoundState& round) const {
    return parts_->apply(stored, round);
}

domain::BadgeCheckResult EndRoundUseCase::Parts::apply(const GameState& stored, const RoundState& round) const {
    const std::int32_t answered = answeredCount(round);
    // Every later sum starts from t, not from stored; otherwise the streak change would be lost.
    GameState t = touchDailyStreak.invoke(stored, today());
    auto counts = t.perSubject;
    // A round with a subject credits that subject in one step. A mixed round credits each question
    // to its own subject, pairing answer i with question i.
    if (round.subject) {
        domain::SubjectStats s = counts.getOr(*round.subject, domain::SubjectStats{});
        counts.put(*round.subject, domain::SubjectStats{s.answered + answered, s.correct + round.correct});
    } else {
        for (std::int32_t i = 0; i < answered; ++i) {
            const auto subject = round.questions[static_cast<std::size_t>(i)].subject();
            domain::SubjectStats s = counts.getOr(subject, domain::SubjectStats{});
            counts.put(subject, domain::SubjectStats{s.answered + 1, s.correct + (round.answerLog[i] ? 1 : 0)});
        }
    }
    // Rounds to the nearest minute, halves up: 89 seconds give 1, 90 give 2, and fewer than 30
    // give none. The minutes are then added as XP.
    const std::int32_t minutes = (round.flightSecondsGained + 30) / 60;
    GameState n = t;
    n.totalXp = t.totalXp + minutes;
    n.totalAnswered = t.totalAnswered + answered;
    n.totalCorrect = t.totalCorrect + round.correct;
    n.gems = t.gems + round.gemsGained;
    n.bestStreak = std::max(t.bestStreak, round.bestStreak);
    n.todayXp = t.todayXp + minutes;
    n.perSubject = std::move(counts);
    return checkBadges.invoke(n);
}

async::Future<domain::RoundResult> EndRoundUseCase::invoke(const RoundState& round) {
    auto newBadges = std::make_shared<std::vector<domain::Badge>>();
    auto saved = parts_->state->update([parts = parts_, round, newBadges](const GameState& s) {
        auto b = parts->apply(s, round);
        *newBadges = b.newlyUnlocked;
        return b.state;
    });
    auto result = chain::then(saved, [round, newBadges](const GameState&) {
        domain::RoundResult r;
        r.subject = round.subject;
        r.correct = round.correct;
        r.answered = answeredCount(round);
        r.livesRemaining = round.lives;
        r.bestStreak = round.bestStreak;
        r.flightSecondsGained = round.flightSecondsGained;
        r.gemsGained = round.gemsGained;
        r.newBadges = *newBadges;
        r.mode = round.mode;
        r.passed = passed(round);
        return r;
    });
    return chain::keeping(std::move(result), parts_);
}

}  // namespace palomir::trainer::usecase
