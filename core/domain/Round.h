/*
 * Defines the values a quiz round is made of, the scoring rule, and the two steps that act on
 * them. AnswerQuestionUseCase takes a RoundState that is ACTIVE and returns an AnswerOutcome
 * holding the ANSWERED round and what was earned; AdvanceRoundUseCase takes that round to the next
 * question or to FINISHED. The structs compare field by field, and the std::hash specializations
 * at the end cover the same fields, so the two must be kept in step.
 */
#pragma once
// A quiz round as one immutable value: every step takes the current round
// and returns a new one.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/domain/Badge.h"
#include "core/domain/PowerUps.h"
#include "core/domain/Question.h"
#include "core/domain/Subject.h"

namespace palomir::trainer::domain {

// In LEARN mode a wrong answer or a time-out costs a life and the answer step sets mascot
// messages; in EXAM mode it does neither.
enum class RoundMode { LEARN, EXAM };
// An answer is accepted only in ACTIVE. ANSWERED lasts until the round is advanced, which leads
// back to ACTIVE or on to FINISHED.
enum class RoundStatus { ACTIVE, ANSWERED, FINISHED };

std::string toString(RoundMode m);
std::string toString(RoundStatus s);

struct RoundConfig {
    std::int32_t timerSeconds = 0;
    std::int32_t roundLength = 0;
    std::int32_t initialLives = 0;
    RoundMode mode = RoundMode::LEARN;

    bool operator==(const RoundConfig&) const = default;
    std::string toString() const;
};

struct RoundState {
    std::optional<Subject> subject;  // none for the mixed flight
    std::vector<Question> questions;
    std::int32_t index = 0;
    // Below 1 the round counts as finished, whatever its status.
    std::int32_t lives = 0;
    // Correct answers in a row; a wrong answer or a time-out sets it to 0, while bestStreak keeps
    // the highest value reached.
    std::int32_t streak = 0;
    std::int32_t bestStreak = 0;
    std::int32_t flightSecondsGained = 0;
    std::int32_t gemsGained = 0;
    std::int32_t correct = 0;
    // Set back to timeTotal whenever the round advances to another question.
    float timeLeft = 0;
    float timeTotal = 0;
    // Empty before an answer and also after a time-out, so status is what tells whether the
    // question has been answered.
    std::optional<std::int32_t> pickedIndex;
    RoundStatus status = RoundStatus::ACTIVE;
    // Option positions ruled out for the current question. Picking one counts as wrong, and
    // advancing to the next question empties the set.
    std::set<std::int32_t> eliminated;
    // While set, a correct answer earns 60 seconds instead of 30; answering and advancing leave it
    // unchanged.
    bool doubleXpArmed = false;
    PowerUps roundPowerUps;
    std::optional<std::string> mascotMessage;
    RoundMode mode = RoundMode::LEARN;
    // One entry per answer in the order given, true for correct; a time-out is logged as false.
    std::vector<bool> answerLog;

    // The question at index, or nullptr when index is out of range.
    const Question* currentQuestion() const;
    // Signed so that it compares correctly with index, which may be negative.
    std::int32_t totalQuestions() const { return static_cast<std::int32_t>(questions.size()); }
    bool isFinished() const;

    RoundState withStatus(RoundStatus s) const;
    RoundState withTimeLeft(float t) const;
    RoundState withMascotMessage(std::optional<std::string> m) const;

    bool operator==(const RoundState&) const = default;
    std::string toString() const;
};

// updatedRound already contains both deltas, so adding them to its totals again would count them
// twice.
struct AnswerOutcome {
    RoundState updatedRound;
    bool wasCorrect = false;
    std::int32_t flightSecondsDelta = 0;
    std::int32_t gemsDelta = 0;

    bool operator==(const AnswerOutcome&) const = default;
    std::string toString() const;
};

struct Scoring {
    static constexpr std::int32_t SECONDS_PER_CORRECT = 30;
    static std::int32_t secondsForCorrectAnswer(bool doubleXpArmed) {
        return doubleXpArmed ? 2 * SECONDS_PER_CORRECT : SECONDS_PER_CORRECT;
    }
    // 4 on every fifth answer of a run, else 1.
    static std::int32_t gemsForCorrectAnswer(std::int32_t streakAfter) {
        // The streak counts the current answer: 5, 10 and 15 give 4, while 6 gives 1. The lower
        // bound keeps 0, which also divides by 5, at 1.
        return streakAfter >= 1 && streakAfter % 5 == 0 ? 4 : 1;
    }
};

// Mascot speech keys set by the round rules.
namespace mascot {
// This key and the next two are set in LEARN mode at a streak of exactly 3, 5 and 10.
inline constexpr const char* COMBO3 = "mascot.combo3";
inline constexpr const char* STREAK5 = "mascot.streak5";
inline constexpr const char* ON_FIRE = "mascot.onFire";
inline constexpr const char* TIME_UP = "mascot.timeUp";
inline constexpr const char* FIFTY = "mascot.fifty";
inline constexpr const char* DOUBLE_XP = "mascot.doubleXp";
}  // namespace mascot

class AnswerQuestionUseCase {
public:
    // chosenIndex none means the time ran out. Throws StateError "No current
    // question" (checked first) or "Round is not active".
    AnswerOutcome invoke(const RoundState& round, std::optional<std::int32_t> chosenIndex) const;
    AnswerOutcome operator()(const RoundState& round, std::optional<std::int32_t> chosenIndex) const {
        return invoke(round, chosenIndex);
    }
};

// Does not look at status, so the caller has to answer first; advancing an ACTIVE round moves past
// its question without an answerLog entry.
class AdvanceRoundUseCase {
public:
    RoundState invoke(const RoundState& round) const;
    RoundState operator()(const RoundState& round) const { return invoke(round); }
};

// Summary of a finished round.
struct RoundResult {
    static constexpr std::int32_t EXAM_PASS_PERCENT = 75;

    std::optional<Subject> subject;
    std::int32_t correct = 0;
    std::int32_t answered = 0;
    std::int32_t livesRemaining = 0;
    std::int32_t bestStreak = 0;
    std::int32_t flightSecondsGained = 0;
    std::int32_t gemsGained = 0;
    std::vector<Badge> newBadges;
    RoundMode mode = RoundMode::LEARN;
    std::optional<bool> passed;  // exam rounds only

    bool operator==(const RoundResult&) const = default;
    std::string toString() const;
};

}  // namespace palomir::trainer::domain

template <>
struct std::hash<palomir::trainer::domain::RoundConfig> {
    std::size_t operator()(const palomir::trainer::domain::RoundConfig& c) const {
        return palomir::trainer::hashing::all(c.timerSeconds, c.roundLength, c.initialLives, c.mode);
    }
};
template <>
struct std::hash<palomir::trainer::domain::RoundState> {
    std::size_t operator()(const palomir::trainer::domain::RoundState& r) const;
};
template <>
struct std::hash<palomir::trainer::domain::AnswerOutcome> {
    std::size_t operator()(const palomir::trainer::domain::AnswerOutcome& o) const {
        return palomir::trainer::hashing::all(o.updatedRound, o.wasCorrect, o.flightSecondsDelta,
                                              o.gemsDelta);
    }
};
template <>
struct std::hash<palomir::trainer::domain::RoundResult> {
    std::size_t operator()(const palomir::trainer::domain::RoundResult& r) const {
        return palomir::trainer::hashing::all(r.subject, r.correct, r.answered, r.livesRemaining,
                                              r.bestStreak, r.flightSecondsGained, r.gemsGained,
                                              r.newBadges, r.mode, r.passed);
    }
};
