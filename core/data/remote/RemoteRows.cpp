/*
 * Converts the backend's rows from and to JSON and gives them a text form and a hash. Each
 * fromJson first checks that the required keys are there and then reads the fields by type, so a
 * bad row throws before a record is returned. The rows that are written directly to their tables
 * have a toJson, whose keys are the column names. Equality is defaulted in the header, but the
 * field lists here are kept by hand and have to grow with the structs.
 */
#include "core/data/remote/RemoteRows.h"

#include "core/util/Hash.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::data::remote {

namespace {

// Accepts whole numbers too, so a similarity sent as 1 reads as 1.0, while the string "0.8" fails.
// The value is narrowed to float, which can round it. The text in where leads the error message,
// so that it names the field.
float toFloat(const Json& v, const std::string& where) {
    if (!v.is_number()) throw JsonError(where + ": expected a number, got " + describeJson(v));
    return v.get<float>();
}

}  // namespace

// Fields appear in the order of their declaration. A new field must be added here by hand, or two
// rows that differ in it print the same text.
std::string GameStateRow::toString() const {
    return textform::Fields("GameStateRow")
        .add("userId", userId)
        .add("totalXp", totalXp)
        .add("totalAnswered", totalAnswered)
        .add("totalCorrect", totalCorrect)
        .add("gems", gems)
        .add("bestStreak", bestStreak)
        .add("dailyStreak", dailyStreak)
        .add("lastPlayedDay", lastPlayedDay)
        .add("todayXp", todayXp)
        .add("dailyGoalXp", dailyGoalXp)
        .add("powerUpFreeze", powerUpFreeze)
        .add("powerUpFifty", powerUpFifty)
        .add("powerUpDoubleXp", powerUpDoubleXp)
        .add("updatedAt", updatedAt)
        .str();
}

// There is no matching toJson, because the totals are written through the upsert_game_state
// procedure with argument names of their own.
GameStateRow GameStateRow::fromJson(const Json& v) {
    JsonObjectReader r(v, "GameStateRow");
    // The last played day and the update time are not listed, since a row is valid without them.
    // Checking all keys up front makes a missing one fail before any field is read.
    r.require({"user_id", "total_xp", "total_answered", "total_correct", "gems", "best_streak", "daily_streak",
               "today_xp", "daily_goal_xp", "power_up_freeze", "power_up_fifty", "power_up_doublexp"});
    GameStateRow row;
    row.userId = r.string("user_id");
    row.totalXp = r.int32("total_xp");
    row.totalAnswered = r.int32("total_answered");
    row.totalCorrect = r.int32("total_correct");
    row.gems = r.int32("gems");
    row.bestStreak = r.int32("best_streak");
    row.dailyStreak = r.int32("daily_streak");
    // Kept as text: whether it is a real date is decided later by stateFrom, so a bad date does
    // not fail the row.
    row.lastPlayedDay = r.nullableString("last_played_day");
    row.todayXp = r.int32("today_xp");
    row.dailyGoalXp = r.int32("daily_goal_xp");
    row.powerUpFreeze = r.int32("power_up_freeze");
    row.powerUpFifty = r.int32("power_up_fifty");
    row.powerUpDoubleXp = r.int32("power_up_doublexp");
    row.updatedAt = r.nullableString("updated_at");
    return row;
}

std::string SubjectStatsRow::toString() const {
    return textform::Fields("SubjectStatsRow")
        .add("userId", userId)
        .add("subjectId", subjectId)
        .add("answered", answered)
        .add("correct", correct)
        .str();
}

SubjectStatsRow SubjectStatsRow::fromJson(const Json& v) {
    JsonObjectReader r(v, "SubjectStatsRow");
    r.require({"user_id", "subject_id", "answered", "correct"});
    // The values are matched to fields by position. The two strings and the two numbers have the
    // same types, so swapping a pair, here or in the struct, would still compile and silently mix
    // up the data.
    return SubjectStatsRow{r.string("user_id"), r.string("subject_id"), r.int32("answered"), r.int32("correct")};
}

// These four keys are repeated in the column list pushGameState passes to writeRows, and both have
// to change together.
Json SubjectStatsRow::toJson() const {
    Json j = Json::object();
    j["user_id"] = userId;
    j["subject_id"] = subjectId;
    j["answered"] = answered;
    j["correct"] = correct;
    return j;
}

std::string UnlockedBadgeRow::toString() const {
    return textform::Fields("UnlockedBadgeRow").add("userId", userId).add("badgeId", badgeId).str();
}

UnlockedBadgeRow UnlockedBadgeRow::fromJson(const Json& v) {
    JsonObjectReader r(v, "UnlockedBadgeRow");
    r.require({"user_id", "badge_id"});
    // Filled by position, account first and badge second, as declared in the struct.
    return UnlockedBadgeRow{r.string("user_id"), r.string("badge_id")};
}

// Sent with the column list "user_id,badge_id" in pushGameState, which has to name the same keys.
Json UnlockedBadgeRow::toJson() const {
    Json j = Json::object();
    j["user_id"] = userId;
    j["badge_id"] = badgeId;
    return j;
}

std::string SettingsRow::toString() const {
    return textform::Fields("SettingsRow")
        .add("userId", userId)
        .add("theme", theme)
        .add("displayLanguage", displayLanguage)
        .add("selectedLicense", selectedLicense)
        .add("examMode", examMode)
        .add("langSwitchEnabled", langSwitchEnabled)
        .add("cockpitClockEnabled", cockpitClockEnabled)
        .add("cockpitClockMode", cockpitClockMode)
        .add("studyTimeMinute", studyTimeMinute)
        .add("updatedAt", updatedAt)
        .str();
}

SettingsRow SettingsRow::fromJson(const Json& v) {
    JsonObjectReader r(v, "SettingsRow");
    // Only the account is required. The other columns have defaults, so a row written before a
    // column existed can still be read.
    r.require({"user_id"});
    SettingsRow row;
    row.userId = r.string("user_id");
    // The fallback is the value the new row already holds from its declaration. A reply with
    // nothing but "user_id" gives the theme "cirrus" and the study time 1080, so the defaults stay
    // in one place.
    row.theme = r.stringOr("theme", row.theme);
    row.displayLanguage = r.stringOr("display_language", row.displayLanguage);
    row.selectedLicense = r.stringOr("selected_license", row.selectedLicense);
    row.examMode = r.boolOr("exam_mode", row.examMode);
    row.langSwitchEnabled = r.boolOr("lang_switch_enabled", row.langSwitchEnabled);
    row.cockpitClockEnabled = r.boolOr("cockpit_clock_enabled", row.cockpitClockEnabled);
    row.cockpitClockMode = r.stringOr("cockpit_clock_mode", row.cockpitClockMode);
    row.studyTimeMinute = r.int32Or("study_time_minute", row.studyTimeMinute);
    row.updatedAt = r.nullableString("updated_at");
    return row;
}

// Must write the same nine keys as kSettingsColumns. Each push sends all of them, so it overwrites
// the stored settings as a whole and not just the changed ones.
Json SettingsRow::toJson() const {
    Json j = Json::object();
    j["user_id"] = userId;
    j["theme"] = theme;
    j["display_language"] = displayLanguage;
    j["selected_license"] = selectedLicense;
    j["exam_mode"] = examMode;
    j["lang_switch_enabled"] = langSwitchEnabled;
    j["cockpit_clock_enabled"] = cockpitClockEnabled;
    j["cockpit_clock_mode"] = cockpitClockMode;
    j["study_time_minute"] = studyTimeMinute;
    return j;
}

std::string RecommendationRow::toString() const {
    return textform::Fields("RecommendationRow")
        .add("questionId", questionId)
        .add("subjectId", subjectId)
        .add("text", text)
        .add("similarity", similarity)
        .add("reason", reason)
        .str();
}

RecommendationRow RecommendationRow::fromJson(const Json& v) {
    JsonObjectReader r(v, "RecommendationRow");
    // All five keys are required: a recommendation lacking one fails, and through rowsFrom so does
    // the whole list.
    r.require({"question_id", "subject_id", "text", "similarity", "reason"});
    // The similarity goes through toFloat, and path supplies the place named in its error. The
    // three leading strings are matched by position.
    return RecommendationRow{r.string("question_id"), r.string("subject_id"), r.string("text"),
                             toFloat(r.at("similarity"), r.path("similarity")), r.string("reason")};
}

}  // namespace palomir::trainer::data::remote

using namespace palomir::trainer;

// Hashes the same fields the defaulted equality compares, so equal rows get equal hashes. A field
// left out of the comparison must not be hashed, or that rule breaks. The update time counts in
// both: rows that differ only there are different keys.
std::size_t std::hash<data::remote::GameStateRow>::operator()(const data::remote::GameStateRow& r) const {
    return hashing::all(r.userId, r.totalXp, r.totalAnswered, r.totalCorrect, r.gems, r.bestStreak, r.dailyStreak,
                        r.lastPlayedDay, r.todayXp, r.dailyGoalXp, r.powerUpFreeze, r.powerUpFifty,
                        r.powerUpDoubleXp, r.updatedAt);
}
std::size_t std::hash<data::remote::SubjectStatsRow>::operator()(const data::remote::SubjectStatsRow& r) const {
    return hashing::all(r.userId, r.subjectId, r.answered, r.correct);
}
std::size_t std::hash<data::remote::UnlockedBadgeRow>::operator()(const data::remote::UnlockedBadgeRow& r) const {
    return hashing::all(r.userId, r.badgeId);
}
// Covers the account and the update time along with the settings, so the same settings of two
// accounts count as different rows.
std::size_t std::hash<data::remote::SettingsRow>::operator()(const data::remote::SettingsRow& r) const {
    return hashing::all(r.userId, r.theme, r.displayLanguage, r.selectedLicense, r.examMode, r.langSwitchEnabled,
                        r.cockpitClockEnabled, r.cockpitClockMode, r.studyTimeMinute, r.updatedAt);
}
// The similarity is part of the key, so the same question with another score is another row.
std::size_t std::hash<data::remote::RecommendationRow>::operator()(const data::remote::RecommendationRow& r) const {
    return hashing::all(r.questionId, r.subjectId, r.text, r.similarity, r.reason);
}
