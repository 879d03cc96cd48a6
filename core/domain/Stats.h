#pragma once
// Records in which the statistics counts travel, and the pure series
// functions the statistics screen draws from. Day strings are "yyyy-MM-dd" in
// the player's local calendar; weekdays are 0 (Sunday) to 6 (Saturday).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/domain/InsertionOrdered.h"
#include "core/domain/Rating.h"
#include "core/domain/Subject.h"
#include "core/util/Hash.h"

namespace palomir::trainer::domain {

struct DayPoint {
    std::string day;
    std::int32_t answered = 0;
    std::int32_t correct = 0;

    // correct / answered; 0 below one answer; not clamped.
    float accuracy() const;
    bool operator==(const DayPoint&) const = default;
    std::string toString() const;
};

struct SubjectPoint {
    Subject subject = Subject::AIR_LAW;
    std::int32_t answered = 0;
    std::int32_t correct = 0;
    // Accuracy of all players in the subject, when known.
    std::optional<float> cohortAccuracy;

    float accuracy() const;
    bool operator==(const SubjectPoint&) const = default;
    std::string toString() const;
};

struct RhythmCell {
    std::int32_t dow = 0;
    std::int32_t hour = 0;
    std::int32_t answered = 0;

    bool operator==(const RhythmCell&) const = default;
    std::string toString() const;
};

struct StreakInfo {
    std::int32_t current = 0;
    std::int32_t longest = 0;

    bool operator==(const StreakInfo&) const = default;
    std::string toString() const;
};

struct WindowSummary {
    std::int32_t answered = 0;
    std::int32_t correct = 0;
    std::int32_t activeDays = 0;

    float accuracy() const;
    bool operator==(const WindowSummary&) const = default;
    std::string toString() const;
};

struct CoveragePoint {
    Subject subject = Subject::AIR_LAW;
    std::int32_t answered = 0;
    std::int32_t total = 0;

    // answered / total clamped to 0..1; 0 when total is below 1.
    float fraction() const;
    bool operator==(const CoveragePoint&) const = default;
    std::string toString() const;
};

using CohortAccuracy = InsertionOrderedMap<Subject, float>;

struct StatsSeries {
    // Days since 1970-01-01 of a civil date; out-of-range parts roll over.
    static std::int64_t dayNumber(std::int64_t year, std::int64_t month, std::int64_t day);
    static std::string dayString(std::int64_t dayNumber);
    // "y-m-d" with exactly three signed decimal pieces, else nothing.
    static std::optional<std::int64_t> parseIso(std::string_view text);

    static std::vector<std::string> dayAxis(std::string_view today, std::int32_t days);
    static std::vector<DayPoint> fillDays(const std::vector<DayPoint>& rows, std::string_view today,
                                          std::int32_t days);
    static std::optional<std::int32_t> daysBetween(std::string_view fromIso, std::string_view toIso);
    // Throws ArgumentError "Failed requirement." when window is below 1.
    static std::vector<std::pair<std::string, std::optional<float>>> rollingAccuracy(
        const std::vector<DayPoint>& days, std::int32_t window);
    // Throws ArgumentError "Failed requirement." when window is below 1; a
    // negative offset is held at the end of the list.
    static WindowSummary windowSummary(const std::vector<DayPoint>& days, std::int32_t window,
                                       std::int32_t offset);
    static StreakInfo streaks(const std::vector<DayPoint>& days);

    static std::vector<SubjectPoint> subjectMix(const std::vector<SubjectPoint>& rows);
    static std::vector<SubjectPoint> subjectComparison(const std::vector<SubjectPoint>& own,
                                                       const CohortAccuracy& cohort);
    // The full 7 x 24 grid, weekday-major; cell (d, h) at d * 24 + h.
    static std::vector<RhythmCell> rhythmGrid(const std::vector<RhythmCell>& cells);
    static std::int32_t rhythmPeak(const std::vector<RhythmCell>& cells);
    static std::optional<RhythmCell> rhythmPeakCell(const std::vector<RhythmCell>& cells);
    static float rankProgress(std::int32_t totalXp, const Rating& current,
                              const std::optional<Rating>& next);
};

}  // namespace palomir::trainer::domain

template <>
struct std::hash<palomir::trainer::domain::DayPoint> {
    std::size_t operator()(const palomir::trainer::domain::DayPoint& p) const {
        return palomir::trainer::hashing::all(p.day, p.answered, p.correct);
    }
};
template <>
struct std::hash<palomir::trainer::domain::SubjectPoint> {
    std::size_t operator()(const palomir::trainer::domain::SubjectPoint& p) const {
        return palomir::trainer::hashing::all(p.subject, p.answered, p.correct, p.cohortAccuracy);
    }
};
template <>
struct std::hash<palomir::trainer::domain::RhythmCell> {
    std::size_t operator()(const palomir::trainer::domain::RhythmCell& c) const {
        return palomir::trainer::hashing::all(c.dow, c.hour, c.answered);
    }
};
template <>
struct std::hash<palomir::trainer::domain::StreakInfo> {
    std::size_t operator()(const palomir::trainer::domain::StreakInfo& s) const {
        return palomir::trainer::hashing::all(s.current, s.longest);
    }
};
template <>
struct std::hash<palomir::trainer::domain::WindowSummary> {
    std::size_t operator()(const palomir::trainer::domain::WindowSummary& w) const {
        return palomir::trainer::hashing::all(w.answered, w.correct, w.activeDays);
    }
};
template <>
struct std::hash<palomir::trainer::domain::CoveragePoint> {
    std::size_t operator()(const palomir::trainer::domain::CoveragePoint& c) const {
        return palomir::trainer::hashing::all(c.subject, c.answered, c.total);
    }
};
