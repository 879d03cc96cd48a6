#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/db/PalomirDatabase.h"
#include "core/domain/Stats.h"
#include "core/util/Clock.h"
#include "core/util/async/Future.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data {

// The learning statistics over the answer history. Reads never fail: a
// failure gives the operation's neutral result.
class StatsRepository {
public:
    StatsRepository(std::shared_ptr<db::PalomirDatabase> db, std::shared_ptr<db::SqliteDriver> driver,
                    std::shared_ptr<const Clock> clock = Clock::system(),
                    async::WorkerPool& pool = async::WorkerPool::shared());

    // Creates the answer-time index when missing; failures are ignored.
    void ensureIndex();
    // Today's local date, "yyyy-MM-dd".
    std::string today() const;

    async::Future<std::vector<domain::DayPoint>> activity(std::int32_t days);
    async::Future<std::vector<domain::SubjectPoint>> bySubject(std::int32_t days);
    async::Future<std::vector<domain::CoveragePoint>> coverage(std::optional<std::string> license);
    async::Future<std::vector<domain::RhythmCell>> rhythm(std::int32_t days);
    async::Future<std::int32_t> historyCount();
    // (badge id, unlock time), latest first; owned themes left out.
    async::Future<std::vector<std::pair<std::string, std::string>>> unlockedBadges();
    // Deletes answers older than keepDays × 24 h; failures are ignored.
    async::Future<void> prune(std::int32_t keepDays);

    // "+120 minutes": shifts a UTC time to local time in SQLite.
    std::string tzModifier() const;
    // Now less days × 86400 s, whole seconds, ISO-8601 UTC.
    std::string sinceIso(std::int32_t days) const;

    // The synchronous bodies of the reads (for callers already on a worker).
    std::vector<domain::DayPoint> activityNow(std::int32_t days) const;
    std::vector<domain::SubjectPoint> bySubjectNow(std::int32_t days) const;
    std::vector<domain::CoveragePoint> coverageNow(const std::optional<std::string>& license) const;
    std::vector<domain::RhythmCell> rhythmNow(std::int32_t days) const;
    std::int32_t historyCountNow() const;
    std::vector<std::pair<std::string, std::string>> unlockedBadgesNow() const;
    void pruneNow(std::int32_t keepDays) const;

private:
    // Since (ISO), the first local `step` edge after it and the one after now
    // ("YYYY-MM-DDTHH:MM", UTC): the ranges the bucketed counts read.
    std::tuple<std::string, std::string, std::string> edges(std::int32_t days, std::chrono::minutes step) const;
    // Whether the triggers that keep the answer tallies are in the file.
    bool talliesKept() const;
    // The first UTC quarter-hour edge after the since text of `days`
    // ("YYYY-MM-DDTHH:MM").
    std::string quarterAfterSince(std::int32_t days) const;
    // The same, when the offset is whole quarter hours and the tallies are
    // kept; none otherwise.
    std::optional<std::string> quarterEdge(std::int32_t days) const;

    // The questions of one licence (or all) at one state of the question
    // table, by id, with their subject's slot; subjects by id.
    struct LicenseQuestions {
        db::TableStamp stamp;
        std::optional<std::string> license;
        std::vector<std::string> subjectIds;
        std::vector<std::int64_t> totals;  // by slot
        std::vector<std::pair<std::string, std::uint32_t>> ids;
    };
    // Coverage off the per-question tallies; the licence's questions are kept
    // while the question table stays as it was (answers leave it be).
    std::vector<domain::CoveragePoint> coverageByTallies(const std::optional<std::string>& license) const;
    std::shared_ptr<const LicenseQuestions> licenseQuestions(const std::optional<std::string>& license,
                                                             const std::optional<db::TableStamp>& stamp) const;

    std::shared_ptr<db::PalomirDatabase> db_;
    std::shared_ptr<db::SqliteDriver> driver_;
    db::PalomirDatabaseQueries& queries_;
    std::shared_ptr<const Clock> clock_;
    async::WorkerPool& pool_;
    mutable std::mutex keptMutex_;
    mutable std::vector<std::shared_ptr<const LicenseQuestions>> kept_;  // latest last
};

}  // namespace palomir::trainer::data
