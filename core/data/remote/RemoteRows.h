/*
 * Describes the backend's rows as plain value types, with defaults, equality and hashing, and
 * reads whole replies into lists of them. A reply goes through rowsFrom, which calls the fromJson
 * of the row type for each element; the repository then maps the rows to domain records. In the
 * other direction it fills a row and sends its toJson.
 */
#pragma once
// Rows of the backend's progress tables as they travel. Reading ignores keys a
// row does not know; a missing required key or a null in a field that cannot
// be null fails with JsonError.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/util/Json.h"

namespace palomir::trainer::data::remote {

// One account's totals. It can only be read from JSON; writing goes through a procedure call
// instead.
struct GameStateRow {
    std::string userId;
    std::int32_t totalXp = 0;
    std::int32_t totalAnswered = 0;
    std::int32_t totalCorrect = 0;
    std::int32_t gems = 0;
    std::int32_t bestStreak = 0;
    std::int32_t dailyStreak = 0;
    // Text as received; stateFrom parses it and treats a day that is no real date as none.
    std::optional<std::string> lastPlayedDay;
    std::int32_t todayXp = 0;
    std::int32_t dailyGoalXp = 0;
    std::int32_t powerUpFreeze = 0;
    std::int32_t powerUpFifty = 0;
    std::int32_t powerUpDoubleXp = 0;
    std::optional<std::string> updatedAt;

    bool operator==(const GameStateRow&) const = default;
    std::string toString() const;
    static GameStateRow fromJson(const Json& v);
};

// One row for each account and subject, holding running counts and not single answers.
struct SubjectStatsRow {
    std::string userId;
    std::string subjectId;
    std::int32_t answered = 0;
    std::int32_t correct = 0;

    bool operator==(const SubjectStatsRow&) const = default;
    std::string toString() const;
    static SubjectStatsRow fromJson(const Json& v);
    Json toJson() const;
};

struct UnlockedBadgeRow {
    std::string userId;
    std::string badgeId;

    bool operator==(const UnlockedBadgeRow&) const = default;
    std::string toString() const;
    static UnlockedBadgeRow fromJson(const Json& v);
    Json toJson() const;
};

struct SettingsRow {
    std::string userId;
    // The defaults below double as the fallbacks of fromJson, so changing one also changes how a
    // row without that column is read.
    std::string theme = "cirrus";
    std::string displayLanguage = "DE";
    std::string selectedLicense = "PPL_A";
    bool examMode = false;
    bool langSwitchEnabled = false;
    bool cockpitClockEnabled = false;
    std::string cockpitClockMode = "today";
    // Not limited here; settingsFrom brings it into the range 0 to 1439.
    std::int32_t studyTimeMinute = 1080;
    std::optional<std::string> updatedAt;

    bool operator==(const SettingsRow&) const = default;
    std::string toString() const;
    static SettingsRow fromJson(const Json& v);
    // "user_id" and the eight synced keys; "updated_at" is never sent.
    Json toJson() const;
};

// Only ever read: the backend works these out, and nothing here sends them back.
struct RecommendationRow {
    std::string questionId;
    std::string subjectId;
    std::string text;
    float similarity = 0;
    std::string reason;

    bool operator==(const RecommendationRow&) const = default;
    std::string toString() const;
    static RecommendationRow fromJson(const Json& v);
};

// A reply that must be a JSON array of rows.
template <class Row>
std::vector<Row> rowsFrom(const Json& reply, std::string_view what) {
    // The text in what names the source of the reply for error messages.
    const Json& list = json::expectArray(reply, what);
    std::vector<Row> out;
    out.reserve(list.size());
    // One bad row throws and discards the rows read before it, so a caller gets the full list or
    // none. An empty array gives an empty list.
    for (const auto& v : list) out.push_back(Row::fromJson(v));
    return out;
}

}  // namespace palomir::trainer::data::remote

// The specializations stand outside the namespace above, as the language demands, and must be
// visible before a hashed container of these rows is first used.
template <>
struct std::hash<palomir::trainer::data::remote::GameStateRow> {
    std::size_t operator()(const palomir::trainer::data::remote::GameStateRow& r) const;
};
template <>
struct std::hash<palomir::trainer::data::remote::SubjectStatsRow> {
    std::size_t operator()(const palomir::trainer::data::remote::SubjectStatsRow& r) const;
};
template <>
struct std::hash<palomir::trainer::data::remote::UnlockedBadgeRow> {
    std::size_t operator()(const palomir::trainer::data::remote::UnlockedBadgeRow& r) const;
};
template <>
struct std::hash<palomir::trainer::data::remote::SettingsRow> {
    std::size_t operator()(const palomir::trainer::data::remote::SettingsRow& r) const;
};
template <>
struct std::hash<palomir::trainer::data::remote::RecommendationRow> {
    std::size_t operator()(const palomir::trainer::data::remote::RecommendationRow& r) const;
};
