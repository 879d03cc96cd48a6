#pragma once
// The student's whole progress. The record checks and clamps nothing: every
// rule that changes progress lives with the rule.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/domain/InsertionOrdered.h"
#include "core/domain/PowerUps.h"
#include "core/domain/Rating.h"
#include "core/domain/Subject.h"
#include "core/util/Json.h"

namespace palomir::trainer::domain {

struct SubjectStats {
    std::int32_t answered = 0;
    std::int32_t correct = 0;

    // correct / answered; 0 without answers.
    float accuracy() const;

    bool operator==(const SubjectStats&) const = default;
    std::string toString() const;
};

// Whether the JSON writer also writes members that hold their default.
enum class JsonDefaults { Omit, Write };

struct GameState {
    std::int32_t totalXp = 0;
    std::int32_t totalAnswered = 0;
    std::int32_t totalCorrect = 0;
    std::int32_t gems = 0;
    std::int32_t bestStreak = 0;
    std::int32_t dailyStreak = 1;
    std::optional<std::chrono::year_month_day> lastPlayedDay;
    std::int32_t todayXp = 0;
    std::int32_t dailyGoalXp = 30;
    // Badge ids, and "theme-" + theme id for each owned theme.
    InsertionOrderedSet<std::string> unlockedBadgeIds;
    InsertionOrderedMap<Subject, SubjectStats> perSubject;
    std::int32_t freeze = 1;
    std::int32_t fifty = 2;
    std::int32_t doubleXp = 1;

    const Rating& rating() const { return Rating::current(totalXp); }
    std::optional<Rating> nextRating() const { return Rating::next(totalXp); }
    // totalCorrect / totalAnswered; 0 without answers; not clamped.
    float overallAccuracy() const;
    PowerUps powerUps() const { return PowerUps{freeze, fifty, doubleXp}; }
    // A copy whose three counts come from the stock unchanged.
    GameState withPowerUps(const PowerUps& p) const;

    bool operator==(const GameState&) const = default;
    std::string toString() const;

    // Members in field order; the repository writes with JsonDefaults::Write.
    static Json toJson(const GameState& state, JsonDefaults defaults = JsonDefaults::Write);
    static std::string toJsonText(const GameState& state,
                                  JsonDefaults defaults = JsonDefaults::Write);
    // Every member optional (missing ones take the defaults), unknown ones
    // skipped. Throws JsonError on a wrong type, a number outside 32 bits, an
    // unknown subject or a date that is not "yyyy-MM-dd"; nothing partial.
    static GameState fromJson(const Json& value);
    static GameState fromJsonText(std::string_view text);
};

}  // namespace palomir::trainer::domain

template <>
struct std::hash<palomir::trainer::domain::SubjectStats> {
    std::size_t operator()(const palomir::trainer::domain::SubjectStats& s) const {
        return palomir::trainer::hashing::all(s.answered, s.correct);
    }
};

template <>
struct std::hash<palomir::trainer::domain::GameState> {
    std::size_t operator()(const palomir::trainer::domain::GameState& g) const;
};
