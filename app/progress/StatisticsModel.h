#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/progress/ProgressCore.h"
#include "core/domain/GameState.h"
#include "core/domain/Stats.h"

namespace brevanto::app {

// The figures of the statistics cards, computed from the screen's state on
// every rebuild. Pure: no widget, no core call.
struct StatisticsModel {
    using GameState = palomir::trainer::domain::GameState;
    using DayPoint = palomir::trainer::domain::DayPoint;
    using SubjectPoint = palomir::trainer::domain::SubjectPoint;
    using RhythmCell = palomir::trainer::domain::RhythmCell;
    using CoveragePoint = palomir::trainer::domain::CoveragePoint;
    using WindowSummary = palomir::trainer::domain::WindowSummary;
    using Row = std::pair<QString, QString>;

    // Whole days from the last played day to today, never below 0; none
    // without a state, without a last played day or for a malformed day.
    static std::optional<std::int32_t> daysSinceLastFlight(const std::optional<GameState>& state,
                                                           const std::string& today);
    static std::string isoDay(const GameState& state);  // "" without a last played day

    // The last seven points and the seven before them.
    static WindowSummary thisWeek(const std::vector<DayPoint>& activity);
    static WindowSummary previousWeek(const std::vector<DayPoint>& activity);
    // The answered counts of the last 14 points; empty when no point of all
    // of them has an answer (then there is no sparkline).
    static std::vector<double> sparkline(const std::vector<DayPoint>& activity);

    // Highest fraction first; equal fractions keep the repository's order.
    static std::vector<CoveragePoint> sortedCoverage(const std::vector<CoveragePoint>& coverage);

    // The last 14 days with answers, oldest first: day, "12 · 83 %".
    static std::vector<Row> activityTable(const std::vector<DayPoint>& activity);
    static QString activitySummary(const std::string& lang, const std::vector<DayPoint>& activity);
    static std::vector<Row> subjectMixTable(const std::string& lang, const std::vector<SubjectPoint>& mix);

    // Very short standalone weekday names, Sunday first, cached per language.
    static QStringList weekdayLabels(const std::string& lang);
    // "Mo · 18–19 h" for the busiest cell; none when no cell has answers.
    static std::optional<QString> bestTime(const std::vector<RhythmCell>& rhythm, const QStringList& labels);

    // The players' averages by subject: unknown ids skipped, a later row for
    // the same subject wins.
    static palomir::trainer::domain::CohortAccuracy cohortMap(const std::vector<SubjectAverageRow>& rows);

    // Flight time still missing to the next rank, "—" at the top rank.
    static QString toNextRank(const GameState& state);
    // "3 / 10"
    static QString badgesText(std::int32_t badgeCount);
};

}  // namespace brevanto::app
