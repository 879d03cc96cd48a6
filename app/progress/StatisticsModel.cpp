/*
 * Turns the activity series, the game state and other loaded rows into the numbers, table rows and
 * short texts that the statistics cards show. The functions work on their arguments alone, except
 * the weekday labels, which keep a cache per language. Those that take "the last" points count
 * from the end of the vector, so they rely on points arriving oldest first. Window and peak
 * arithmetic is left to StatsSeries.
 */
#include "app/progress/StatisticsModel.h"

#include <QLocale>

#include <algorithm>
#include <map>

#include "app/progress/ProgressText.h"
#include "core/domain/Badge.h"
#include "core/domain/FlightTime.h"
#include "core/i18n/SubjectStrings.h"

namespace brevanto::app {
namespace {
using palomir::trainer::domain::Badge;
using palomir::trainer::domain::FlightTime;
using palomir::trainer::domain::StatsSeries;
using palomir::trainer::domain::Subject;
using palomir::trainer::i18n::SubjectStrings;
namespace pt = progress_text;
}  // namespace

std::string StatisticsModel::isoDay(const GameState& state) {
    if (!state.lastPlayedDay) return {};
    const auto& d = *state.lastPlayedDay;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(d.year()), unsigned(d.month()), unsigned(d.day()));
    return buf;
}

std::optional<std::int32_t> StatisticsModel::daysSinceLastFlight(const std::optional<GameState>& state,
                                                                 const std::string& today) {
    if (!state || !state->lastPlayedDay) return std::nullopt;
    const auto d = StatsSeries::daysBetween(isoDay(*state), today);
    if (!d) return std::nullopt;
    // A last played day after today, for instance once the clock was set back, gives a negative
    // distance and is shown as 0.
    return std::max<std::int32_t>(*d, 0);
}

StatisticsModel::WindowSummary StatisticsModel::thisWeek(const std::vector<DayPoint>& activity) {
    return StatsSeries::windowSummary(activity, 7, 0);
}

StatisticsModel::WindowSummary StatisticsModel::previousWeek(const std::vector<DayPoint>& activity) {
    // The second 7 skips the newest seven points, so this window ends where that of thisWeek()
    // begins.
    return StatsSeries::windowSummary(activity, 7, 7);
}

std::vector<double> StatisticsModel::sparkline(const std::vector<DayPoint>& activity) {
    // The check covers the whole series, not just the part that is drawn: with 30 points whose
    // only answers lie in the first ten, the result is 14 zeros and not an empty vector.
    const bool any = std::any_of(activity.begin(), activity.end(), [](const DayPoint& p) { return p.answered >= 1; });
    if (!any) return {};
    std::vector<double> out;
    // size() is unsigned, so the subtraction runs only where it can't wrap: 30 points start at
    // index 16, 9 points at index 0.
    const std::size_t from = activity.size() > 14 ? activity.size() - 14 : 0;
    for (std::size_t i = from; i < activity.size(); ++i) out.push_back(double(activity[i].answered));
    return out;
}

std::vector<StatisticsModel::CoveragePoint> StatisticsModel::sortedCoverage(const std::vector<CoveragePoint>& coverage) {
    std::vector<CoveragePoint> out = coverage;
    std::stable_sort(out.begin(), out.end(),
                     [](const CoveragePoint& a, const CoveragePoint& b) { return a.fraction() > b.fraction(); });
    return out;
}

std::vector<StatisticsModel::Row> StatisticsModel::activityTable(const std::vector<DayPoint>& activity) {
    std::vector<const DayPoint*> active;
    for (const auto& p : activity)
        if (p.answered >= 1) active.push_back(&p);
    // Days without answers are dropped before the cut, so the rows may reach back more than 14
    // days: 15 active days among 30 points give the rows from index 1 on.
    const std::size_t from = active.size() > 14 ? active.size() - 14 : 0;
    std::vector<Row> rows;
    for (std::size_t i = from; i < active.size(); ++i) {
        const DayPoint& p = *active[i];
        rows.emplace_back(pt::q(p.day), QString::number(p.answered) + QStringLiteral(" \u00B7 ") +
                                            pt::percentText(p.accuracy()));
    }
    return rows;
}

QString StatisticsModel::activitySummary(const std::string& lang, const std::vector<DayPoint>& activity) {
    std::int64_t n = 0, c = 0;
    for (const auto& p : activity) {
        n += p.answered;
        c += p.correct;
    }
    // Integer division cuts the fraction off: 5 correct of 6 give 500 / 6 = 83. An empty or
    // unanswered series gives 0 instead of a division by zero.
    const std::int64_t pct = n == 0 ? 0 : c * 100 / n;
    return pt::ui(lang, "stats.activity30") + QStringLiteral(": ") + QString::number(n) + QLatin1Char(' ') +
           pt::ui(lang, "stats.questions") + QStringLiteral(", ") + QString::number(pct) + QStringLiteral(" % ") +
           pt::ui(lang, "stats.correct");
}

std::vector<StatisticsModel::Row> StatisticsModel::subjectMixTable(const std::string& lang,
                                                                   const std::vector<SubjectPoint>& mix) {
    std::vector<Row> rows;
    for (const auto& p : mix) rows.emplace_back(pt::q(SubjectStrings::shortName(lang, p.subject)), QString::number(p.answered));
    return rows;
}

QStringList StatisticsModel::weekdayLabels(const std::string& lang) {
    // Main thread only, like every caller; one locale lookup per language.
    static std::map<std::string, QStringList> cache;
    if (auto it = cache.find(lang); it != cache.end()) return it->second;
    // Qt knows Icelandic by the code "is", so "IC" needs its own case; other codes are only put in
    // lower case.
    const QString code = lang == "IC" ? QStringLiteral("is") : pt::q(lang).toLower();
    const QLocale locale(code);
    QStringList labels;
    // Qt numbers weekdays from Monday = 1 to Sunday = 7.
    for (int dow = 0; dow < 7; ++dow) labels << locale.standaloneDayName(dow == 0 ? 7 : dow, QLocale::NarrowFormat);
    const bool none = std::all_of(labels.begin(), labels.end(), [](const QString& s) { return s.isEmpty(); });
    // Stands in when the locale yields no narrow names at all. The order is Sunday first here too,
    // because bestTime() indexes the list by a cell's dow.
    if (none) labels = {"S", "M", "D", "M", "D", "F", "S"};
    cache.emplace(lang, labels);
    return labels;
}

std::optional<QString> StatisticsModel::bestTime(const std::vector<RhythmCell>& rhythm, const QStringList& labels) {
    const auto peak = StatsSeries::rhythmPeakCell(rhythm);
    if (!peak) return std::nullopt;
    // % keeps the sign in C++, so the second step is needed to land in 0 to 6: -1 gives -1 + 7 =
    // 6, and 7 gives 0.
    const int idx = ((peak->dow % 7) + 7) % 7;
    // A label list that is too short leaves the day blank rather than being read past its end.
    const QString day = idx < labels.size() ? labels[idx] : QString();
    return day + QStringLiteral(" \u00B7 ") + QString::number(peak->hour) + QStringLiteral("\u2013") +
           QString::number(peak->hour + 1) + QStringLiteral(" h");
}

palomir::trainer::domain::CohortAccuracy StatisticsModel::cohortMap(const std::vector<SubjectAverageRow>& rows) {
    palomir::trainer::domain::CohortAccuracy map;
    for (const auto& r : rows) {
        const auto s = palomir::trainer::domain::subjectFromStorageId(r.subjectId);
        if (!s) continue;
        map.put(*s, float(r.avgAccuracy));
    }
    return map;
}

QString StatisticsModel::toNextRank(const GameState& state) {
    const auto next = state.nextRating();
    if (!next) return QStringLiteral("\u2014");
    // The clamp covers a total that has already passed the next threshold.
    return pt::q(FlightTime::label(std::max<std::int32_t>(next->minXp - state.totalXp, 0)));
}

QString StatisticsModel::badgesText(std::int32_t badgeCount) {
    return QString::number(badgeCount) + QStringLiteral(" / ") + QString::number(Badge::ALL().size());
}

}  // namespace brevanto::app
