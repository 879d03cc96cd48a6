/*
 * Derives accuracies from the player's record and converts it to text, JSON and a hash. Defaults
 * are defined in one place, the initialisers of GameState: the writer compares against a fresh
 * record to decide what to omit, and the reader starts from a fresh record and overwrites what it
 * finds. A record written in either mode therefore reads back with the same values, as long as
 * those defaults stay the same.
 */
#include "core/domain/GameState.h"

#include "core/util/IsoTime.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::domain {

float SubjectStats::accuracy() const {
    // No answers count as 0 rather than dividing by zero. Three correct of four give 0.75; without
    // the casts it would be 0.
    return answered == 0 ? 0.0f : static_cast<float>(correct) / static_cast<float>(answered);
}

std::string SubjectStats::toString() const {
    return textform::Fields("SubjectStats").add("answered", answered).add("correct", correct).str();
}

float GameState::overallAccuracy() const {
    return totalAnswered == 0 ? 0.0f
                              : static_cast<float>(totalCorrect) / static_cast<float>(totalAnswered);
}

// Replaces the three power-up counts in a copy; the rest of the record, and this object, stay
// untouched.
GameState GameState::withPowerUps(const PowerUps& p) const {
    GameState out = *this;
    out.freeze = p.freeze;
    out.fifty = p.fifty;
    out.doubleXp = p.doubleXp;
    return out;
}

namespace {

std::optional<std::string> dayText(const std::optional<std::chrono::year_month_day>& d) {
    if (!d) return std::nullopt;
    return formatIsoDate(*d);
}

}  // namespace

std::string GameState::toString() const {
    return textform::Fields("GameState")
        .add("totalXp", totalXp)
        .add("totalAnswered", totalAnswered)
        .add("totalCorrect", totalCorrect)
        .add("gems", gems)
        .add("bestStreak", bestStreak)
        .add("dailyStreak", dailyStreak)
        .add("lastPlayedDay", dayText(lastPlayedDay))
        .add("todayXp", todayXp)
        .add("dailyGoalXp", dailyGoalXp)
        .add("unlockedBadgeIds", unlockedBadgeIds)
        .add("perSubject", perSubject)
        .add("freeze", freeze)
        .add("fifty", fifty)
        .add("doubleXp", doubleXp)
        .str();
}

Json GameState::toJson(const GameState& s, JsonDefaults defaults) {
    // A default record to compare with. Changing an initialiser in the struct changes what Omit
    // leaves out, and records stored earlier without that key then read back with the new default.
    const GameState d;
    const bool all = defaults == JsonDefaults::Write;
    Json j = Json::object();
    // Writes a counter if everything is wanted or if it differs from its default; a missing key
    // thus means "default", not "zero".
    auto number = [&](const char* name, std::int32_t v, std::int32_t def) {
        if (all || v != def) j[name] = v;
    };
    number("totalXp", s.totalXp, d.totalXp);
    number("totalAnswered", s.totalAnswered, d.totalAnswered);
    number("totalCorrect", s.totalCorrect, d.totalCorrect);
    number("gems", s.gems, d.gems);
    number("bestStreak", s.bestStreak, d.bestStreak);
    number("dailyStreak", s.dailyStreak, d.dailyStreak);
    // Without a day the key is either missing or null, depending on the mode; the reader accepts
    // both as "never played".
    if (s.lastPlayedDay)
        j["lastPlayedDay"] = formatIsoDate(*s.lastPlayedDay);
    else if (all)
        j["lastPlayedDay"] = nullptr;
    number("todayXp", s.todayXp, d.todayXp);
    number("dailyGoalXp", s.dailyGoalXp, d.dailyGoalXp);
    if (all || !s.unlockedBadgeIds.empty()) {
        Json ids = Json::array();
        for (const auto& id : s.unlockedBadgeIds) ids.push_back(id);
        j["unlockedBadgeIds"] = std::move(ids);
    }
    if (all || !s.perSubject.empty()) {
        Json per = Json::object();
        // A subject with both counters at zero still gets an entry, under Omit an empty object, so
        // that its presence in the map survives the round trip.
        for (const auto& [subject, stats] : s.perSubject) {
            Json st = Json::object();
            if (all || stats.answered != 0) st["answered"] = stats.answered;
            if (all || stats.correct != 0) st["correct"] = stats.correct;
            // The key has to be the storage id, because fromJson looks subjects up by it.
            per[std::string(storageId(subject))] = std::move(st);
        }
        j["perSubject"] = std::move(per);
    }
    number("freeze", s.freeze, d.freeze);
    number("fifty", s.fifty, d.fifty);
    number("doubleXp", s.doubleXp, d.doubleXp);
    return j;
}

std::string GameState::toJsonText(const GameState& state, JsonDefaults defaults) {
    return dumpJson(toJson(state, defaults));
}

// Every key is optional, so an empty object yields the default record. Malformed values throw and
// no partly filled record is returned.
GameState GameState::fromJson(const Json& value) {
    JsonObjectReader r(value, "GameState");
    GameState s;
    s.totalXp = r.int32Or("totalXp", s.totalXp);
    s.totalAnswered = r.int32Or("totalAnswered", s.totalAnswered);
    s.totalCorrect = r.int32Or("totalCorrect", s.totalCorrect);
    s.gems = r.int32Or("gems", s.gems);
    s.bestStreak = r.int32Or("bestStreak", s.bestStreak);
    s.dailyStreak = r.int32Or("dailyStreak", s.dailyStreak);
    if (auto day = r.nullableString("lastPlayedDay")) {
        auto date = parseIsoDate(*day);
        // A date that is present but unreadable is an error; treating it as absent would silently
        // lose the daily streak.
        if (!date)
            throw JsonError(r.path("lastPlayedDay") + ": expected a date as yyyy-MM-dd, got \"" +
                            *day + "\"");
        s.lastPlayedDay = *date;
    }
    s.todayXp = r.int32Or("todayXp", s.todayXp);
    s.dailyGoalXp = r.int32Or("dailyGoalXp", s.dailyGoalXp);
    if (const Json* ids = r.find("unlockedBadgeIds")) {
        for (auto& id : json::toStringList(*ids, r.path("unlockedBadgeIds")))
            s.unlockedBadgeIds.insert(std::move(id));
    }
    if (const Json* per = r.find("perSubject")) {
        // The path is carried along so that an error in a nested entry names its full position.
        const std::string where = r.path("perSubject");
        json::expectObject(*per, where);
        for (auto it = per->begin(); it != per->end(); ++it) {
            auto subject = subjectFromStorageId(it.key());
            // One unknown subject rejects the whole record instead of being dropped, so its counts
            // cannot vanish at the next save.
            if (!subject) throw JsonError(where + ": unknown subject \"" + it.key() + "\"");
            JsonObjectReader sr(it.value(), where + "." + it.key());
            // Counters left out by the writer come back as 0.
            s.perSubject.put(*subject, SubjectStats{sr.int32Or("answered", 0), sr.int32Or("correct", 0)});
        }
    }
    s.freeze = r.int32Or("freeze", s.freeze);
    s.fifty = r.int32Or("fifty", s.fifty);
    s.doubleXp = r.int32Or("doubleXp", s.doubleXp);
    return s;
}

GameState GameState::fromJsonText(std::string_view text) { return fromJson(parseJson(text)); }

}  // namespace palomir::trainer::domain

std::size_t std::hash<palomir::trainer::domain::GameState>::operator()(
    const palomir::trainer::domain::GameState& g) const {
    using namespace palomir::trainer;
    std::optional<int> day;
    // The date is hashed as its count of days since 1970-01-01, so 1970-01-02 gives 1. Keeping it
    // in an optional separates "never played" from day 0.
    if (g.lastPlayedDay) day = std::chrono::sys_days{*g.lastPlayedDay}.time_since_epoch().count();
    // Lists the fields by hand; a new field of GameState has to be added here, in toString and in
    // both JSON functions.
    return hashing::all(g.totalXp, g.totalAnswered, g.totalCorrect, g.gems, g.bestStreak,
                        g.dailyStreak, day, g.todayXp, g.dailyGoalXp, g.unlockedBadgeIds,
                        g.perSubject, g.freeze, g.fifty, g.doubleXp);
}
