/*
 * Turns raw counts per day, subject and hour into chart series and summary figures. Dates are
 * converted to day numbers and back, so stepping across month and year ends is plain integer
 * arithmetic. The functions that take a list of days go by position, not by date, and so need one
 * entry per day, oldest first, which is what fillDays returns. Nothing is kept between calls.
 */
#include "core/domain/Stats.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <unordered_map>

#include "core/domain/Errors.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::domain {

namespace {

// Converts before dividing, as integer division would make 3 / 4 zero. Callers rule out a whole of
// 0 first.
float ratio(std::int64_t part, std::int64_t whole) {
    return static_cast<float>(part) / static_cast<float>(whole);
}

void require(bool ok) {
    if (!ok) throw ArgumentError("Failed requirement.");
}

// A decimal integer with an optional leading sign and nothing else.
std::optional<std::int32_t> readInt(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::string_view digits = s;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        digits.remove_prefix(1);
    }
    // A sign on its own ends up here.
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::int64_t v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        // Testing after each digit keeps v from overflowing on long input. The limit is one above
        // the int32 maximum because 2147483648 is still valid behind a minus sign.
        if (v > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return std::nullopt;
    }
    if (negative) v = -v;
    // Rejects 2147483648 without a minus sign, which the loop let through.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(v);
}

}  // namespace

float DayPoint::accuracy() const { return answered < 1 ? 0.0f : ratio(correct, answered); }
float SubjectPoint::accuracy() const { return answered < 1 ? 0.0f : ratio(correct, answered); }
float WindowSummary::accuracy() const { return answered < 1 ? 0.0f : ratio(correct, answered); }

float CoveragePoint::fraction() const {
    if (total < 1) return 0.0f;
    // answered may exceed total: 12 of 10 yields 1.
    return std::clamp(ratio(answered, total), 0.0f, 1.0f);
}

std::string DayPoint::toString() const {
    return textform::Fields("DayPoint").add("day", day).add("answered", answered).add("correct", correct).str();
}
std::string SubjectPoint::toString() const {
    return textform::Fields("SubjectPoint")
        .add("subject", subject)
        .add("answered", answered)
        .add("correct", correct)
        .add("cohortAccuracy", cohortAccuracy)
        .str();
}
std::string RhythmCell::toString() const {
    return textform::Fields("RhythmCell").add("dow", dow).add("hour", hour).add("answered", answered).str();
}
std::string StreakInfo::toString() const {
    return textform::Fields("StreakInfo").add("current", current).add("longest", longest).str();
}
std::string WindowSummary::toString() const {
    return textform::Fields("WindowSummary")
        .add("answered", answered)
        .add("correct", correct)
        .add("activeDays", activeDays)
        .str();
}
std::string CoveragePoint::toString() const {
    return textform::Fields("CoveragePoint")
        .add("subject", subject)
        .add("answered", answered)
        .add("total", total)
        .str();
}

// Counts years from March, which puts the leap day at the end of the year and makes month lengths
// follow one formula. For 1970-01-01, y is 1969, era 4, yoe 369, mp 10, doy 306 and doe 135080, so
// the result is 4 * 146097 + 135080 - 719468 = 0.
std::int64_t StatsSeries::dayNumber(std::int64_t year, std::int64_t month, std::int64_t day) {
    const std::int64_t y = month < 3 ? year - 1 : year;
    // Division truncates towards zero, so negative years are shifted first to round down: -1
    // becomes -400 / 400 = -1.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (month + 9) % 12;
    // The first term is the number of days before the month, with March as 0: 0, 31, 61 and so on.
    // A day past the month's end simply runs on into the next month.
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the number of days in 400 years; 719468 moves day 0 from 0000-03-01 to 1970-01-01.
    return era * 146097 + doe - 719468;
}

// Inverse of dayNumber, using the same March-based years and 400-year eras. Only month and day are
// padded with zeros, not the year.
std::string StatsSeries::dayString(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The corrections take out leap days so that the last day of a leap year stays in it: doe 1460
    // gives 1459 / 365 = 3, where 1460 / 365 would give 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before.
    if (m <= 2) ++y;
    std::string out = std::to_string(y) + "-";
    if (m < 10) out += '0';
    out += std::to_string(m) + "-";
    if (d < 10) out += '0';
    out += std::to_string(d);
    return out;
}

std::optional<std::int64_t> StatsSeries::parseIso(std::string_view text) {
    std::array<std::string_view, 3> pieces;
    std::size_t count = 0, start = 0;
    for (;;) {
        std::size_t dash = text.find('-', start);
        // Refuses a fourth piece before it would be written past the array.
        if (count == 3) return std::nullopt;
        pieces[count++] = text.substr(start, dash == std::string_view::npos ? dash : dash - start);
        if (dash == std::string_view::npos) break;
        start = dash + 1;
    }
    // Catches too few pieces, such as "2024-05".
    if (count != 3) return std::nullopt;
    auto y = readInt(pieces[0]), m = readInt(pieces[1]), d = readInt(pieces[2]);
    if (!y || !m || !d) return std::nullopt;
    return dayNumber(*y, *m, *d);
}

// Returns the days up to and including today, oldest first: "2024-03-01" with 3 days gives
// 2024-02-28, 2024-02-29 and 2024-03-01. Digits are read at fixed positions, so the separators and
// text after the tenth character are ignored.
std::vector<std::string> StatsSeries::dayAxis(std::string_view today, std::int32_t days) {
    if (today.size() < 10 || days < 1) return {};
    auto y = readInt(today.substr(0, 4)), m = readInt(today.substr(5, 2)),
         d = readInt(today.substr(8, 2));
    if (!y || !m || !d) return {};
    const std::int64_t end = dayNumber(*y, *m, *d);
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(days));
    for (std::int64_t n = end - (days - 1); n <= end; ++n) out.push_back(dayString(n));
    return out;
}

// Gives one point per day of the axis, with zero counts where no row exists. Rows outside the axis
// are dropped, and an unreadable today gives an empty list. Matching is by exact text, so a row
// dated "2024-3-1" is not found.
std::vector<DayPoint> StatsSeries::fillDays(const std::vector<DayPoint>& rows, std::string_view today,
                                            std::int32_t days) {
    if (days < 1) return {};
    // Points into rows instead of copying; rows must stay unchanged while the map is in use.
    std::unordered_map<std::string, const DayPoint*> byDay;
    byDay.reserve(rows.size());
    for (const auto& r : rows) byDay[r.day] = &r;  // the later row wins
    std::vector<DayPoint> out;
    for (auto& day : dayAxis(today, days)) {
        auto it = byDay.find(day);
        if (it != byDay.end())
            out.push_back(*it->second);
        else
            out.push_back(DayPoint{std::move(day), 0, 0});
    }
    return out;
}

// Negative when toIso is the earlier date; 2024-02-28 to 2024-03-01 is 2.
std::optional<std::int32_t> StatsSeries::daysBetween(std::string_view fromIso, std::string_view toIso) {
    auto from = parseIso(fromIso);
    auto to = parseIso(toIso);
    if (!from || !to) return std::nullopt;
    return static_cast<std::int32_t>(*to - *from);
}

// Divides summed counts, so busy days weigh more: 1 of 1 and 0 of 9 give 0.1, not 0.5. The first
// entries cover fewer days than the window.
std::vector<std::pair<std::string, std::optional<float>>> StatsSeries::rollingAccuracy(
    const std::vector<DayPoint>& days, std::int32_t window) {
    require(window >= 1);
    std::vector<std::pair<std::string, std::optional<float>>> out;
    out.reserve(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        // The test avoids unsigned wraparound near the start. With window 7, i = 9 starts at 3 and
        // i = 2 starts at 0.
        std::size_t from = i + 1 >= static_cast<std::size_t>(window) ? i + 1 - window : 0;
        std::int64_t answered = 0, correct = 0;
        for (std::size_t k = from; k <= i; ++k) {
            answered += days[k].answered;
            correct += days[k].correct;
        }
        std::optional<float> value;
        // Without answers the value stays empty, which keeps an idle stretch apart from an
        // accuracy of 0.
        if (answered != 0) value = ratio(correct, answered);
        out.emplace_back(days[i].day, value);
    }
    return out;
}

// Sums up to window days after leaving out the newest offset days. For 14 days, window 7 and
// offset 7 cover positions 0 to 6, the week before the latest one.
WindowSummary StatsSeries::windowSummary(const std::vector<DayPoint>& days, std::int32_t window,
                                         std::int32_t offset) {
    require(window >= 1);
    const std::int64_t size = static_cast<std::int64_t>(days.size());
    const std::int64_t end = std::min(size, size - offset);
    const std::int64_t start = std::max<std::int64_t>(end - window, 0);
    // An offset that reaches past the oldest day gives zeros.
    if (end < 1 || start >= end) return WindowSummary{};
    std::int64_t answered = 0, correct = 0, active = 0;
    for (std::int64_t k = start; k < end; ++k) {
        answered += days[k].answered;
        correct += days[k].correct;
        if (days[k].answered >= 1) ++active;
    }
    return WindowSummary{static_cast<std::int32_t>(answered), static_cast<std::int32_t>(correct),
                         static_cast<std::int32_t>(active)};
}

StreakInfo StatsSeries::streaks(const std::vector<DayPoint>& days) {
    if (days.empty()) return StreakInfo{};
    std::int32_t longest = 0, run = 0;
    for (const auto& d : days) {
        if (d.answered >= 1) {
            longest = std::max(longest, ++run);
        } else {
            run = 0;
        }
    }
    std::int64_t i = static_cast<std::int64_t>(days.size()) - 1;
    // An empty last day (today, not yet flown) leaves yesterday's run standing.
    if (days[i].answered < 1 && days.size() > 1) --i;
    // Only one empty day at the end is forgiven: counts of 3, 2, 0 give a current run of 2, but 3,
    // 0, 0 give 0.
    std::int32_t current = 0;
    for (; i >= 0 && days[i].answered >= 1; --i) ++current;
    return StreakInfo{current, longest};
}

std::vector<SubjectPoint> StatsSeries::subjectMix(const std::vector<SubjectPoint>& rows) {
    std::vector<SubjectPoint> out;
    for (const auto& r : rows)
        if (r.answered >= 1) out.push_back(r);
    // Largest count first; the stable sort keeps subjects with equal counts in their input order.
    std::stable_sort(out.begin(), out.end(),
                     [](const SubjectPoint& a, const SubjectPoint& b) { return a.answered > b.answered; });
    return out;
}

// The result follows the order of subjectEntries(), not of own. Subjects without answers are left
// out, and for a repeated subject the later row counts.
std::vector<SubjectPoint> StatsSeries::subjectComparison(const std::vector<SubjectPoint>& own,
                                                         const CohortAccuracy& cohort) {
    std::array<const SubjectPoint*, SUBJECT_COUNT> bySubject{};
    for (const auto& p : own) bySubject[static_cast<std::size_t>(p.subject)] = &p;
    std::vector<SubjectPoint> out;
    for (Subject s : subjectEntries()) {
        const SubjectPoint* p = bySubject[static_cast<std::size_t>(s)];
        if (!p || p->answered < 1) continue;
        SubjectPoint copy = *p;
        const float* c = cohort.find(s);
        // Replaces whatever the row held, clearing it when the cohort has no figure for the
        // subject.
        copy.cohortAccuracy = c ? std::optional<float>(*c) : std::nullopt;
        out.push_back(copy);
    }
    return out;
}

std::vector<RhythmCell> StatsSeries::rhythmGrid(const std::vector<RhythmCell>& cells) {
    // Null marks a cell without data. Cells out of range are skipped below because their index
    // could hit another cell: weekday 0, hour 24 would land on weekday 1, hour 0. Of duplicates,
    // the last one stays.
    std::array<const RhythmCell*, 7 * 24> byPair{};
    for (const auto& c : cells)
        if (c.dow >= 0 && c.dow <= 6 && c.hour >= 0 && c.hour <= 23) byPair[c.dow * 24 + c.hour] = &c;
    std::vector<RhythmCell> out;
    out.reserve(byPair.size());
    for (std::int32_t dow = 0; dow < 7; ++dow)
        for (std::int32_t hour = 0; hour < 24; ++hour) {
            const RhythmCell* c = byPair[dow * 24 + hour];
            out.push_back(c ? *c : RhythmCell{dow, hour, 0});
        }
    return out;
}

std::int32_t StatsSeries::rhythmPeak(const std::vector<RhythmCell>& cells) {
    std::int32_t peak = 0;
    for (const auto& c : cells) peak = std::max(peak, c.answered);
    // At least 1 even without answers, so it can be used as a divisor.
    return std::max(peak, 1);
}

std::optional<RhythmCell> StatsSeries::rhythmPeakCell(const std::vector<RhythmCell>& cells) {
    std::optional<RhythmCell> best;
    for (const auto& c : cells) {
        if (c.answered < 1) continue;
        // Strictly greater, so the earliest cell wins a tie.
        if (!best || c.answered > best->answered) best = c;
    }
    return best;
}

// Share of the way from the current rank's minXp to the next one's: 150 with ranks at 100 and 300
// gives 50 / 200 = 0.25. Without a next rank the result is 1.
float StatsSeries::rankProgress(std::int32_t totalXp, const Rating& current,
                                const std::optional<Rating>& next) {
    if (!next) return 1.0f;
    std::int64_t span = static_cast<std::int64_t>(next->minXp) - current.minXp;
    // Prevents a division by zero or a negative span when next does not lie above current.
    if (span < 1) span = 1;
    float value = ratio(static_cast<std::int64_t>(totalXp) - current.minXp, span);
    return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace palomir::trainer::domain
