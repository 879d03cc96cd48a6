#include "core/data/StatsRepository.h"

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <thread>

#include "core/db/EmbeddedSql.h"
#include "core/util/IsoTime.h"

namespace palomir::trainer::data {

using namespace domain;

namespace {
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

std::string_view statement(std::string_view file) {
    auto text = db::embeddedSql(file);
    if (!text) throw std::runtime_error("Missing statement " + std::string(file));
    return *text;
}

// "YYYY-MM-DDTHH:MM" (UTC) of a whole minute.
std::string minuteText(Clock::Instant at) { return formatIsoInstant(at).substr(0, 16); }

// The first instant after `t` that starts a local period of `step` (an hour,
// a day) at the fixed offset the modifier shifts by.
Clock::Instant nextLocalEdge(Clock::Instant t, std::chrono::minutes offset, std::chrono::minutes step) {
    using namespace std::chrono;
    const auto local = floor<minutes>(t) + offset;
    const auto start = local - (local.time_since_epoch() % step + step) % step;
    return start + step - offset;
}
}  // namespace

StatsRepository::StatsRepository(std::shared_ptr<db::PalomirDatabase> db, std::shared_ptr<db::SqliteDriver> driver,
                                 std::shared_ptr<const Clock> clock, async::WorkerPool& pool)
    : db_(std::move(db)), driver_(std::move(driver)), queries_(db_->palomirDatabaseQueries()),
      clock_(std::move(clock)), pool_(pool) {}

void StatsRepository::ensureIndex() {
    try {
        auto sql = db::embeddedSql("PalomirDatabase_ensureAnsweredAtIndex.sql");
        if (sql) driver_->execute(db::SqliteDriver::kNoCache, *sql, {}, {});
    } catch (...) {
    }
}

std::string StatsRepository::tzModifier() const {
    const std::int64_t minutes = clock_->currentOffset().count() / 60;  // truncates toward zero
    return (minutes < 0 ? "-" : "+") + std::to_string(std::llabs(minutes)) + " minutes";
}

std::string StatsRepository::sinceIso(std::int32_t days) const {
    using namespace std::chrono;
    const auto now = floor<seconds>(clock_->now());
    return formatIsoInstant(now - seconds{static_cast<std::int64_t>(days) * 86400});
}

std::tuple<std::string, std::string, std::string> StatsRepository::edges(std::int32_t days,
                                                                         std::chrono::minutes step) const {
    using namespace std::chrono;
    // The same offset, truncated to whole minutes, as the modifier.
    const minutes offset{clock_->currentOffset().count() / 60};
    const auto now = floor<seconds>(clock_->now());
    const auto since = now - seconds{static_cast<std::int64_t>(days) * 86400};
    return {formatIsoInstant(since), minuteText(nextLocalEdge(since, offset, step)),
            minuteText(nextLocalEdge(std::max(now, since), offset, step))};
}

std::string StatsRepository::today() const { return formatIsoDate(clock_->today()); }

std::vector<DayPoint> StatsRepository::activityNow(std::int32_t days) const {
    std::vector<DayPoint> points;
    try {
        const auto [since, first, tail] = edges(days, std::chrono::hours{24});
        driver_->query(db::SqliteDriver::kNoCache, "answersByDayBuckets", statement("Stats_answersByDayBuckets.sql"),
                       {since, first, tail, tzModifier()}, [&](const db::SqlRow& r) {
                           points.push_back(DayPoint{r.text(0), low32(r.int64(1)), low32(r.optInt64(2).value_or(0))});
                       });
    } catch (...) {
        points.clear();
    }
    return StatsSeries::fillDays(points, today(), days);
}

std::vector<SubjectPoint> StatsRepository::bySubjectNow(std::int32_t days) const {
    try {
        std::vector<SubjectPoint> out;
        for (auto& r : queries_.answersBySubjectSince(sinceIso(days)).executeAsList()) {
            if (auto s = subjectFromStorageId(r.subjectId))
                out.push_back(SubjectPoint{*s, low32(r.answered), low32(r.correct.value_or(0)), std::nullopt});
        }
        return out;
    } catch (...) {
        return {};
    }
}

std::vector<CoveragePoint> StatsRepository::coverageNow(const std::optional<std::string>& license) const {
    try {
        std::map<std::string, std::int32_t> answered;
        std::vector<std::pair<std::string, std::int64_t>> totals;
        if (license) {
            for (auto& r : queries_.distinctAnsweredBySubjectForLicense(*license).executeAsList())
                answered[r.subjectId] = low32(r.answered);
            for (auto& r : queries_.questionCountBySubjectForLicense(*license).executeAsList())
                totals.emplace_back(r.subjectId, r.total);
        } else {
            for (auto& r : queries_.distinctAnsweredBySubject().executeAsList()) answered[r.subjectId] = low32(r.answered);
            for (auto& r : queries_.questionCountBySubject().executeAsList()) totals.emplace_back(r.subjectId, r.total);
        }
        std::vector<CoveragePoint> out;
        for (auto& [id, total] : totals) {
            auto s = subjectFromStorageId(id);
            const std::int32_t t = low32(total);
            if (!s || t < 1) continue;
            auto it = answered.find(id);
            out.push_back(CoveragePoint{*s, it == answered.end() ? 0 : it->second, t});
        }
        return out;
    } catch (...) {
        return {};
    }
}

std::vector<RhythmCell> StatsRepository::rhythmNow(std::int32_t days) const {
    std::vector<RhythmCell> cells;
    try {
        const auto [since, first, tail] = edges(days, std::chrono::hours{1});
        driver_->query(db::SqliteDriver::kNoCache, "answersByDowHourBuckets",
                       statement("Stats_answersByDowHourBuckets.sql"), {since, first, tail, tzModifier()},
                       [&](const db::SqlRow& r) {
                           cells.push_back(RhythmCell{low32(r.int64(0)), low32(r.int64(1)), low32(r.int64(2))});
                       });
    } catch (...) {
        cells.clear();
    }
    return StatsSeries::rhythmGrid(cells);
}

std::int32_t StatsRepository::historyCountNow() const {
    try {
        return low32(queries_.countAnswerHistory().executeAsOne());
    } catch (...) {
        return 0;
    }
}

std::vector<std::pair<std::string, std::string>> StatsRepository::unlockedBadgesNow() const {
    try {
        std::vector<std::pair<std::string, std::string>> out;
        for (auto& r : queries_.unlockedBadgesByDate().executeAsList()) out.emplace_back(r.badgeId, r.unlockedAt);
        return out;
    } catch (...) {
        return {};
    }
}

void StatsRepository::pruneNow(std::int32_t keepDays) const {
    // In batches: one statement over 100k rows would hold the write
    // connection for most of a second and stall a round end waiting to save.
    constexpr std::int64_t kBatch = 10000;
    try {
        const std::string cutoff = sinceIso(keepDays);
        while (queries_.pruneAnswerHistoryBatch(cutoff, kBatch) == kBatch) std::this_thread::yield();
    } catch (...) {
    }
}

async::Future<std::vector<DayPoint>> StatsRepository::activity(std::int32_t days) {
    return pool_.submit([this, days] { return activityNow(days); });
}
async::Future<std::vector<SubjectPoint>> StatsRepository::bySubject(std::int32_t days) {
    return pool_.submit([this, days] { return bySubjectNow(days); });
}
async::Future<std::vector<CoveragePoint>> StatsRepository::coverage(std::optional<std::string> license) {
    return pool_.submit([this, license = std::move(license)] { return coverageNow(license); });
}
async::Future<std::vector<RhythmCell>> StatsRepository::rhythm(std::int32_t days) {
    return pool_.submit([this, days] { return rhythmNow(days); });
}
async::Future<std::int32_t> StatsRepository::historyCount() {
    return pool_.submit([this] { return historyCountNow(); });
}
async::Future<std::vector<std::pair<std::string, std::string>>> StatsRepository::unlockedBadges() {
    return pool_.submit([this] { return unlockedBadgesNow(); });
}
async::Future<void> StatsRepository::prune(std::int32_t keepDays) {
    return pool_.submit([this, keepDays] { pruneNow(keepDays); });
}

}  // namespace palomir::trainer::data
