/*
 * Defines plain records for database rows and query results, with field-by-field equality, and
 * makes them usable as keys in hashed containers. The macro at the end generates one std::hash
 * specialisation per record, which passes the listed fields to detail::hashAll; that folds them
 * into one seed, in order. A field added to a record is compared automatically but hashed only
 * once it is added to the macro's list. QuestionEntityView takes no part in this: it has no
 * equality, text form or hash.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace palomir::trainer::db {

// Row records of the local database: one per table, and the result shapes of
// the statistics and counting reads. Value records with a text form.

struct QuestionEntity {
    std::string id;
    std::string subjectId;
    std::string translations;
    std::int64_t correctIndex = 0;
    std::string licenses;
    // No value and an empty string are different states: they compare unequal and print
    // differently.
    std::optional<std::string> imageRef;
    std::string explanation;
    std::int64_t difficulty = 1;
    // Held as an integer, not a bool; the type does not limit it to 0 and 1.
    std::int64_t isFree = 1;
    bool operator==(const QuestionEntity&) const = default;
    std::string toString() const;
};

// The same row with its texts viewed where they lie (a seed document read in
// place): nothing copied on the way to the insert.
struct QuestionEntityView {
    // The views own nothing, so the buffer they point into must stay alive and unchanged until the
    // row has been used. Members match QuestionEntity in name and order.
    std::string_view id;
    std::string_view subjectId;
    std::string_view translations;
    std::int64_t correctIndex = 0;
    std::string_view licenses;
    std::optional<std::string_view> imageRef;
    std::string_view explanation;
    std::int64_t difficulty = 1;
    std::int64_t isFree = 1;
};

struct SettingEntity {
    std::string key;
    std::string value_;
    bool operator==(const SettingEntity&) const = default;
    std::string toString() const;
};

struct GameStateEntity {
    std::int64_t id = 0;
    std::int64_t totalXp = 0;
    std::int64_t totalAnswered = 0;
    std::int64_t totalCorrect = 0;
    std::int64_t gems = 0;
    std::int64_t bestStreak = 0;
    // Starts at 1, unlike the other counters above, even though lastPlayedDay starts without a
    // value.
    std::int64_t dailyStreak = 1;
    std::optional<std::string> lastPlayedDay;
    std::int64_t todayXp = 0;
    // The defaults from here on are not zero, so a value-initialised record already carries a goal
    // and a stock of power-ups.
    std::int64_t dailyGoalXp = 30;
    std::int64_t powerUpFreeze = 1;
    std::int64_t powerUpFifty = 2;
    std::int64_t powerUpDoubleXp = 1;
    bool operator==(const GameStateEntity&) const = default;
    std::string toString() const;
};

struct SubjectStatsEntity {
    std::string subjectId;
    std::int64_t answered = 0;
    std::int64_t correct = 0;
    bool operator==(const SubjectStatsEntity&) const = default;
    std::string toString() const;
};

struct UnlockedBadgeEntity {
    std::string badgeId;
    std::string unlockedAt;
    bool operator==(const UnlockedBadgeEntity&) const = default;
    std::string toString() const;
};

struct AnswerHistoryEntity {
    std::int64_t id = 0;
    std::string questionId;
    std::int64_t wasCorrect = 0;
    std::string answeredAt;
    bool operator==(const AnswerHistoryEntity&) const = default;
    std::string toString() const;
};

struct AnswersByDay {
    std::string day;
    std::int64_t answered = 0;
    // May be missing although `answered` is always there; test it before use, as reading an empty
    // optional with * is undefined.
    std::optional<std::int64_t> correct;
    bool operator==(const AnswersByDay&) const = default;
    std::string toString() const;
};

struct AnswersBySubjectSince {
    std::string subjectId;
    std::int64_t answered = 0;
    // Optional as in AnswersByDay, with the same need to test it first.
    std::optional<std::int64_t> correct;
    bool operator==(const AnswersBySubjectSince&) const = default;
    std::string toString() const;
};

struct AnswersByDowHourLocal {
    std::int64_t dow = 0;
    std::int64_t hour = 0;
    std::int64_t answered = 0;
    bool operator==(const AnswersByDowHourLocal&) const = default;
    std::string toString() const;
};

struct DistinctAnsweredBySubject {
    std::string subjectId;
    std::int64_t answered = 0;
    bool operator==(const DistinctAnsweredBySubject&) const = default;
    std::string toString() const;
};

// A type of its own with the members of DistinctAnsweredBySubject, so the compiler keeps the two
// results from being mixed up.
struct DistinctAnsweredBySubjectForLicense {
    std::string subjectId;
    std::int64_t answered = 0;
    bool operator==(const DistinctAnsweredBySubjectForLicense&) const = default;
    std::string toString() const;
};

struct QuestionCountBySubject {
    std::string subjectId;
    std::int64_t total = 0;
    bool operator==(const QuestionCountBySubject&) const = default;
    std::string toString() const;
};

struct QuestionCountBySubjectForLicense {
    std::string subjectId;
    std::int64_t total = 0;
    bool operator==(const QuestionCountBySubjectForLicense&) const = default;
    std::string toString() const;
};

namespace detail {
// The shifts of the old seed make the result depend on field order. The constant makes even a zero
// hash change a zero seed: seed 0 with h = 5 gives 0x9e3779b97f4a7c1a. Overflow is harmless, as
// unsigned sums wrap.
inline void hashMix(std::size_t& seed, std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
template <class T>
void hashField(std::size_t& seed, const T& v) { hashMix(seed, std::hash<T>{}(v)); }
// Chosen over the general template for optionals because it is more specialised. An empty one
// contributes a fixed number, so two equal records with missing values hash alike.
template <class T>
void hashField(std::size_t& seed, const std::optional<T>& v) { hashMix(seed, v ? std::hash<T>{}(*v) : 0x51ed27u); }
template <class... F>
std::size_t hashAll(const F&... fields) {
    // The comma fold below runs from left to right, so the fields enter the seed in the order they
    // are passed.
    std::size_t seed = 0;
    (hashField(seed, fields), ...);
    return seed;
}
}  // namespace detail

}  // namespace palomir::trainer::db

// The field list must use the name `r`, the parameter of the generated operator. Use the macro at
// global scope, outside the palomir namespaces, since it specialises a template of std.
#define PALOMIR_DB_HASH(Type, ...)                                                         \
    template <>                                                                            \
    struct std::hash<palomir::trainer::db::Type> {                                         \
        std::size_t operator()(const palomir::trainer::db::Type& r) const {                \
            return palomir::trainer::db::detail::hashAll(__VA_ARGS__);                     \
        }                                                                                  \
    };
// Leaving out a field that == compares would only cause more collisions; listing one that ==
// ignores would break the rule that equal records hash alike.
PALOMIR_DB_HASH(QuestionEntity, r.id, r.subjectId, r.translations, r.correctIndex, r.licenses, r.imageRef,
                r.explanation, r.difficulty, r.isFree)
PALOMIR_DB_HASH(SettingEntity, r.key, r.value_)
PALOMIR_DB_HASH(GameStateEntity, r.id, r.totalXp, r.totalAnswered, r.totalCorrect, r.gems, r.bestStreak,
                r.dailyStreak, r.lastPlayedDay, r.todayXp, r.dailyGoalXp, r.powerUpFreeze, r.powerUpFifty,
                r.powerUpDoubleXp)
PALOMIR_DB_HASH(SubjectStatsEntity, r.subjectId, r.answered, r.correct)
PALOMIR_DB_HASH(UnlockedBadgeEntity, r.badgeId, r.unlockedAt)
PALOMIR_DB_HASH(AnswerHistoryEntity, r.id, r.questionId, r.wasCorrect, r.answeredAt)
PALOMIR_DB_HASH(AnswersByDay, r.day, r.answered, r.correct)
PALOMIR_DB_HASH(AnswersBySubjectSince, r.subjectId, r.answered, r.correct)
PALOMIR_DB_HASH(AnswersByDowHourLocal, r.dow, r.hour, r.answered)
PALOMIR_DB_HASH(DistinctAnsweredBySubject, r.subjectId, r.answered)
PALOMIR_DB_HASH(DistinctAnsweredBySubjectForLicense, r.subjectId, r.answered)
PALOMIR_DB_HASH(QuestionCountBySubject, r.subjectId, r.total)
PALOMIR_DB_HASH(QuestionCountBySubjectForLicense, r.subjectId, r.total)
#undef PALOMIR_DB_HASH
