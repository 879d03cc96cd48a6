/*
 * Computes study statistics from the answer history on the worker pool, each public call
 * submitting its Now counterpart. Where the database keeps answer tallies, most figures are summed
 * from those; otherwise they are counted from the answers themselves, and both ways feed the same
 * result types. Time limits are worked out here as ISO texts and passed to the embedded SQL with
 * the local offset as a modifier. Failures are swallowed: a read then gives an empty or zero
 * result, so a caller cannot tell an error from no data. The question lists used for coverage are
 * kept between calls in kept_, guarded by keptMutex_.
 */
#include "core/data/StatsRepository.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "core/db/EmbeddedSql.h"
#include "core/util/IsoTime.h"

namespace palomir::trainer::data {

using namespace domain;

namespace {
// Wraps instead of saturating: a count of 2147483648 would come out negative.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Throws when the statement is absent. The callers run this inside their try blocks, so it ends as
// an empty result.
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
    // For t = 10:20 UTC, an offset of +330 minutes and a step of an hour, local time is 15:50, the
    // period starts at 15:00 and the next at 16:00, which is returned as 10:30 UTC.
    const auto local = floor<minutes>(t) + offset;
    // The remainder is taken twice because % keeps the sign: 30 minutes before the epoch, -30 % 60
    // is -30, and adding 60 gives the 30 minutes since the hour began.
    const auto start = local - (local.time_since_epoch() % step + step) % step;
    // Later than `t` even when `t` lies exactly on an edge; a whole step is added then.
    return start + step - offset;
}

// Stored question id → slot of its subject. Filled once per read from a
// narrow question index, so counting answers by subject costs one hash probe
// per answer (one cache line for the usual short ids) instead of a descent
// of the question index.
class SubjectOfId {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    // Room for `expected` ids without growing.
    void reserve(std::size_t expected) {
        // The size stays a power of two because `& mask_` stands in for the remainder, and at
        // least twice the expected count: 1000 ids get 2048 cells.
        std::size_t size = 16;
        while (size < expected * 2) size *= 2;
        if (size > table_.size()) {
            // This drops the short ids already stored, so reserve() belongs before the first
            // add().
            table_.assign(size, Cell{});
            mask_ = size - 1;
            count_ = 0;
        }
    }
    // Ids are unique (the table's key).
    void add(std::string_view id, std::uint32_t slot) {
        // Ids that do not fit a cell go to the ordinary map. find() branches on the same length,
        // so both must use the same limit.
        if (id.size() > kInline) {
            long_.emplace(std::string(id), slot);
            return;
        }
        // Counted before placing, so at least half of the cells stay unused. The probe loops in
        // find() and place() end only at an unused cell and rely on this. The first add() to an
        // empty table also grows it here.
        if (++count_ * 2 > table_.size()) grow();
        place(id, slot);
    }
    std::uint32_t find(std::string_view id) const {
        if (id.size() > kInline) {
            auto it = long_.find(std::string(id));
            return it == long_.end() ? kNone : it->second;
        }
        // Without cells there is nothing to probe, and table_[0] would be out of range.
        if (table_.empty()) return kNone;
        for (std::size_t at = hash(id) & mask_;; at = (at + 1) & mask_) {
            const Cell& c = table_[at];
            // Entries are not removed one by one, so the first unused cell on the path proves that
            // the id is absent.
            if (!c.used) return kNone;
            // The stored bytes have no terminator; the length check keeps "q1" from matching the
            // start of "q12".
            if (c.length == id.size() && std::memcmp(c.id, id.data(), id.size()) == 0) return c.slot;
        }
    }

private:
    // Ten characters, the length, the flag and a four-byte slot make a cell of 16 bytes, so four
    // of them fit a 64-byte cache line.
    static constexpr std::size_t kInline = 10;
    struct Cell {
        char id[kInline];
        std::uint8_t length = 0;
        bool used = false;
        std::uint32_t slot = 0;
    };
    static std::size_t hash(std::string_view id) { return std::hash<std::string_view>{}(id); }
    // Needs a free cell and an id that fits one; add() and grow() see to both. It does not look
    // for an equal id.
    void place(std::string_view id, std::uint32_t slot) {
        std::size_t at = hash(id) & mask_;
        while (table_[at].used) at = (at + 1) & mask_;
        Cell& c = table_[at];
        std::memcpy(c.id, id.data(), id.size());
        c.length = static_cast<std::uint8_t>(id.size());
        c.used = true;
        c.slot = slot;
    }
    void grow() {
        // Doubles the table and places every short id again, since its position depends on the
        // mask. The new mask must be set before the first place().
        std::vector<Cell> old(std::max<std::size_t>(16, table_.size() * 2));
        old.swap(table_);
        mask_ = table_.size() - 1;
        for (const Cell& c : old)
            if (c.used) place(std::string_view(c.id, c.length), c.slot);
    }

    std::vector<Cell> table_;
    std::size_t mask_ = 0;
    std::size_t count_ = 0;
    std::unordered_map<std::string, std::uint32_t> long_;
};
}  // namespace

StatsRepository::StatsRepository(std::shared_ptr<db::PalomirDatabase> db, std::shared_ptr<db::SqliteDriver> driver,
                                 std::shared_ptr<const Clock> clock, async::WorkerPool& pool)
    : db_(std::move(db)), driver_(std::move(driver)), queries_(db_->palomirDatabaseQueries()),
      clock_(std::move(clock)), pool_(pool) {}

// Best effort: a missing statement or a failed execution is ignored, and the caller is not told.
void StatsRepository::ensureIndex() {
    try {
        auto sql = db::embeddedSql("PalomirDatabase_ensureAnsweredAtIndex.sql");
        if (sql) driver_->execute(db::SqliteDriver::kNoCache, *sql, {}, {});
    } catch (...) {
    }
}

// An offset of 3600 seconds gives "+60 minutes" and one of -12600 gives "-210 minutes". The sign
// is written separately because to_string adds no plus.
std::string StatsRepository::tzModifier() const {
    const std::int64_t minutes = clock_->currentOffset().count() / 60;  // truncates toward zero
    return (minutes < 0 ? "-" : "+") + std::to_string(std::llabs(minutes)) + " minutes";
}

std::string StatsRepository::sinceIso(std::int32_t days) const {
    using namespace std::chrono;
    const auto now = floor<seconds>(clock_->now());
    // Days are spans of 24 hours back from now, not calendar days. The 64-bit product matters:
    // 30000 days are 2592000000 seconds, too many for 32 bits.
    return formatIsoInstant(now - seconds{static_cast<std::int64_t>(days) * 86400});
}

// Gives the start of the range, the first local edge after it and the first local edge after now.
// With days = 7, a step of a day, no offset and now the 10th at 15:30, these are the 3rd at 15:30,
// the 4th at 00:00 and the 11th at 00:00.
std::tuple<std::string, std::string, std::string> StatsRepository::edges(std::int32_t days,
                                                                         std::chrono::minutes step) const {
    using namespace std::chrono;
    // The same offset, truncated to whole minutes, as the modifier.
    const minutes offset{clock_->currentOffset().count() / 60};
    const auto now = floor<seconds>(clock_->now());
    const auto since = now - seconds{static_cast<std::int64_t>(days) * 86400};
    // With a negative `days`, since lies after now; taking the later of the two keeps the last
    // edge from falling before the first.
    return {formatIsoInstant(since), minuteText(nextLocalEdge(since, offset, step)),
            minuteText(nextLocalEdge(std::max(now, since), offset, step))};
}

std::string StatsRepository::today() const { return formatIsoDate(clock_->today()); }

bool StatsRepository::talliesKept() const { return db::answerTalliesKept(*driver_); }

std::string StatsRepository::quarterAfterSince(std::int32_t days) const {
    using namespace std::chrono;
    // A since of 10:07:30 gives 10:15, and one of exactly 10:15:00 gives 10:30.
    const auto since = floor<seconds>(clock_->now()) - seconds{static_cast<std::int64_t>(days) * 86400};
    // Strictly after the since minute's quarter: a row in the since second
    // with a fraction sorts below the since text and is counted one by one.
    const auto quarter = floor<minutes>(since) - floor<minutes>(since).time_since_epoch() % minutes{15};
    return minuteText(quarter + minutes{15});
}

std::optional<std::string> StatsRepository::quarterEdge(std::int32_t days) const {
    const std::int64_t offset = clock_->currentOffset().count() / 60;  // as the modifier truncates
    // Tallies cover quarter hours of UTC, which fall wholly inside one local hour or day only when
    // the offset is a multiple of 15 minutes. +330 and +345 qualify; +20 does not, and no edge
    // tells the caller to count the answers instead.
    if (offset % 15 != 0 || !talliesKept()) return std::nullopt;
    return quarterAfterSince(days);
}

std::vector<DayPoint> StatsRepository::activityNow(std::int32_t days) const {
    std::vector<DayPoint> points;
    try {
        auto onRow = [&](const db::SqlRow& r) {
            // A null in the third column counts as 0.
            points.push_back(DayPoint{r.text(0), low32(r.int64(1)), low32(r.optInt64(2).value_or(0))});
        };
        // The choice between tallies and answers is made inside the transaction that runs the
        // query, so both see the same state of the database.
        driver_->readTransaction([&] {
            if (const auto edge = quarterEdge(days)) {
                driver_->query(db::SqliteDriver::kNoCache, "answersByDayTallies",
                               statement("Stats_answersByDayTallies.sql"), {sinceIso(days), *edge, tzModifier()},
                               onRow);
                return;
            }
            const auto [since, first, tail] = edges(days, std::chrono::hours{24});
            driver_->query(db::SqliteDriver::kNoCache, "answersByDayBuckets",
                           statement("Stats_answersByDayBuckets.sql"), {since, first, tail, tzModifier()}, onRow);
        });
    } catch (...) {
        // Rows may have arrived before the failure; they are dropped so that a partial count does
        // not pass for a full one.
        points.clear();
    }
    // Runs after a failure as well, then with no points to start from.
    return StatsSeries::fillDays(points, today(), days);
}

std::vector<SubjectPoint> StatsRepository::bySubjectNow(std::int32_t days) const {
    // The answers joined to their question's subject (answers to questions
    // no longer stored left out), grouped by the stored subject id.
    struct Group {
        std::string subjectId;
        std::int64_t answered = 0, correct = 0;
    };
    try {
        std::vector<Group> groups;
        driver_->readTransaction([&] {
            if (talliesKept()) {
                // A few rows per quarter hour and subject; summed here by
                // subject id, in the order a grouping by it gives.
                std::map<std::string, Group, std::less<>> bySubject;
                driver_->query(db::SqliteDriver::kNoCache, "answersBySubjectTallies",
                               statement("Stats_answersBySubjectTallies.sql"), {sinceIso(days), quarterAfterSince(days)},
                               [&](const db::SqlRow& r) {
                                   const std::string_view subject = r.textView(0);
                                   // The transparent std::less<> allows the lookup by view; a
                                   // string is built only for a subject not met before.
                                   auto it = bySubject.find(subject);
                                   if (it == bySubject.end())
                                       it = bySubject.emplace(std::string(subject), Group{std::string(subject)}).first;
                                   it->second.answered += r.int64(1);
                                   it->second.correct += r.int64(2);
                               });
                for (auto& [id, g] : bySubject) groups.push_back(std::move(g));
                return;
            }
            SubjectOfId subjectOf;
            // Sizes the table for the whole catalogue up front, from a count taken in the same
            // transaction as the rows.
            subjectOf.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, queries_.countQuestions().executeAsOne())));
            driver_->query(db::SqliteDriver::kNoCache, "questionSubjects", statement("Stats_questionSubjects.sql"), {},
                           [&](const db::SqlRow& r) {
                               const std::string_view subject = r.textView(0);
                               // Opens a group whenever the subject changes, so the rows must
                               // arrive sorted by subject. A subject coming back later would get a
                               // second group and appear twice in the result.
                               if (groups.empty() || groups.back().subjectId != subject)
                                   groups.push_back(Group{std::string(subject)});
                               subjectOf.add(r.textView(1), static_cast<std::uint32_t>(groups.size() - 1));
                           });
            driver_->query(db::SqliteDriver::kNoCache, "answersSince", statement("Stats_answersSince.sql"),
                           {sinceIso(days)}, [&](const db::SqlRow& r) {
                               const auto slot = subjectOf.find(r.textView(0));
                               if (slot == SubjectOfId::kNone) return;
                               ++groups[slot].answered;
                               groups[slot].correct += r.int64(1);
                           });
        });
        std::vector<SubjectPoint> out;
        for (const auto& g : groups) {
            // Subjects without answers are left out, and so are subject ids that the domain does
            // not know.
            if (g.answered <= 0) continue;
            if (auto s = subjectFromStorageId(g.subjectId))
                out.push_back(SubjectPoint{*s, low32(g.answered), low32(g.correct), std::nullopt});
        }
        return out;
    } catch (...) {
        return {};
    }
}

std::vector<CoveragePoint> StatsRepository::coverageNow(const std::optional<std::string>& license) const {
    try {
        std::vector<CoveragePoint> out;
        // Called before a read transaction is opened here, because coverageByTallies takes a table
        // stamp only outside one.
        if (talliesKept()) return coverageByTallies(license);
        driver_->readTransaction([&] {
            driver_->query(db::SqliteDriver::kNoCache, "coverageBySubject", statement("Stats_coverageBySubject.sql"),
                           {db::sqlOptText(license)}, [&](const db::SqlRow& r) {
                               auto s = subjectFromStorageId(r.textView(0));
                               const std::int32_t total = low32(r.int64(1));
                               // A subject needs at least one question to appear; one with
                               // questions but no answers stays, with 0 answered.
                               if (s && total >= 1) out.push_back(CoveragePoint{*s, low32(r.int64(2)), total});
                           });
        });
        return out;
    } catch (...) {
        return {};
    }
}

// Returns the licence's question ids with their subject slots, from kept_ when the stamp matches.
// The lock is not held during the query, so two callers may read the same list at once; the later
// one then replaces the other's entry.
std::shared_ptr<const StatsRepository::LicenseQuestions> StatsRepository::licenseQuestions(
    const std::optional<std::string>& license, const std::optional<db::TableStamp>& stamp) const {
    // Without a stamp nothing shows which state of the table a kept list belongs to, so kept_ is
    // neither used nor filled.
    if (stamp) {
        std::lock_guard lock(keptMutex_);
        for (const auto& k : kept_)
            if (k->license == license && k->stamp == *stamp) return k;
    }
    auto read = std::make_shared<LicenseQuestions>();
    read->license = license;
    std::map<std::string, std::uint32_t, std::less<>> slotOf;
    driver_->query(db::SqliteDriver::kNoCache, "licenseQuestions", statement("Stats_licenseQuestions.sql"),
                   {db::sqlOptText(license)}, [&](const db::SqlRow& r) {
                       const std::string_view subject = r.textView(1);
                       auto it = slotOf.find(subject);
                       if (it == slotOf.end())
                           it = slotOf.emplace(std::string(subject), static_cast<std::uint32_t>(slotOf.size())).first;
                       // Slots are handed out in order of appearance for now: subjects nav, air,
                       // nav give 0, 1, 0.
                       read->ids.emplace_back(std::string(r.textView(0)), it->second);
                   });
    // Slots in subject order, as a grouping by the subject id gives them.
    std::vector<std::uint32_t> renumber(slotOf.size());
    // The map runs in subject order, so in that example air gets the new slot 0 and nav 1.
    for (auto& [subject, slot] : slotOf) {
        renumber[slot] = static_cast<std::uint32_t>(read->subjectIds.size());
        read->subjectIds.push_back(subject);
    }
    read->totals.assign(read->subjectIds.size(), 0);
    // Rewrites the id's slot and counts it in one step: the example's ids end with slots 1, 0, 1
    // and the totals are 1 and 2.
    for (auto& [id, slot] : read->ids) ++read->totals[slot = renumber[slot]];
    if (!stamp) return read;
    read->stamp = *stamp;
    std::lock_guard lock(keptMutex_);
    constexpr std::size_t kKept = 4;  // the licences a student switches between
    // Removes the licence's earlier entry, whatever its stamp, so there is at most one per
    // licence. When four others remain, the one stored longest ago goes; use does not renew an
    // entry. Callers still holding a removed list keep it alive through their shared pointer.
    std::erase_if(kept_, [&](const auto& k) { return k->license == license; });
    if (kept_.size() >= kKept) kept_.erase(kept_.begin());
    kept_.push_back(read);
    return read;
}

std::vector<CoveragePoint> StatsRepository::coverageByTallies(const std::optional<std::string>& license) const {
    std::vector<std::int64_t> answered;
    std::shared_ptr<const LicenseQuestions> questions;
    // The kept questions only for a snapshot the table's stamp is known to
    // hold for: taken before and after the snapshot starts.
    std::optional<db::TableStamp> stamp;
    // Inside a transaction already open, the snapshot may be older than a stamp taken now, so the
    // kept lists are passed over.
    if (!driver_->inReadTransaction()) stamp = driver_->tableStamp("QuestionEntity");
    driver_->readTransaction([&] {
        if (stamp) {
            // SQLite fixes a deferred transaction's snapshot at its first read, not when it
            // begins, so something must be read before the stamps are compared.
            driver_->query(db::SqliteDriver::kNoCache, "openSnapshot", statement("QuestionKeys_openSnapshot.sql"), {},
                           [](const db::SqlRow&) {});
            // A changed stamp means the table was written around the start of the snapshot. The
            // list is then read from the snapshot itself and not kept.
            if (driver_->tableStamp("QuestionEntity") != stamp) stamp.reset();
        }
        questions = licenseQuestions(license, stamp);
        answered.assign(questions->subjectIds.size(), 0);
        // Both in id order: one merge.
        auto next = questions->ids.begin();
        const auto end = questions->ids.end();
        driver_->query(db::SqliteDriver::kNoCache, "answeredQuestionIds", statement("Stats_answeredQuestionIds.sql"),
                       {}, [&](const db::SqlRow& r) {
                           // With questions a, b, d and answered ids b, c, d, b matches, c only
                           // moves `next` on to d, and d matches. Both statements must sort by
                           // bytes, as string_view compares, or matches would be skipped.
                           const std::string_view id = r.textView(0);
                           while (next != end && std::string_view(next->first) < id) ++next;
                           // `next` stays in place on a match, so an answered id delivered twice
                           // would be counted twice.
                           if (next != end && next->first == id) ++answered[next->second];
                       });
    });
    std::vector<CoveragePoint> out;
    // No check for an empty subject is needed: each slot came from at least one question row.
    for (std::size_t slot = 0; slot < questions->subjectIds.size(); ++slot)
        if (auto s = subjectFromStorageId(questions->subjectIds[slot]))
            out.push_back(CoveragePoint{*s, low32(answered[slot]), low32(questions->totals[slot])});
    return out;
}

std::vector<RhythmCell> StatsRepository::rhythmNow(std::int32_t days) const {
    std::vector<RhythmCell> cells;
    try {
        auto onRow = [&](const db::SqlRow& r) {
            cells.push_back(RhythmCell{low32(r.int64(0)), low32(r.int64(1)), low32(r.int64(2))});
        };
        driver_->readTransaction([&] {
            if (const auto edge = quarterEdge(days)) {
                driver_->query(db::SqliteDriver::kNoCache, "answersByDowHourTallies",
                               statement("Stats_answersByDowHourTallies.sql"), {sinceIso(days), *edge, tzModifier()},
                               onRow);
                return;
            }
            // Edges of an hour rather than a day, because a cell stands for one hour of a weekday.
            const auto [since, first, tail] = edges(days, std::chrono::hours{1});
            driver_->query(db::SqliteDriver::kNoCache, "answersByDowHourBuckets",
                           statement("Stats_answersByDowHourBuckets.sql"), {since, first, tail, tzModifier()}, onRow);
        });
    } catch (...) {
        // As in activityNow, a partial result is dropped and the grid is built from no cells.
        cells.clear();
    }
    return StatsSeries::rhythmGrid(cells);
}

std::int32_t StatsRepository::historyCountNow() const {
    try {
        // Stays 0 if the tally query delivers no row.
        std::int64_t count = 0;
        driver_->readTransaction([&] {
            if (!talliesKept()) {
                count = queries_.countAnswerHistory().executeAsOne();
                return;
            }
            driver_->query(db::SqliteDriver::kNoCache, "countByTallies", statement("Stats_countByTallies.sql"), {},
                           [&](const db::SqlRow& r) { count = r.int64(0); });
        });
        return low32(count);
    } catch (...) {
        return 0;
    }
}

std::vector<std::pair<std::string, std::string>> StatsRepository::unlockedBadgesNow() const {
    try {
        std::vector<std::pair<std::string, std::string>> out;
        // Keeps the order in which the query returns the rows.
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
    // An error ends the pruning quietly. Old rows that are left still lie before the cutoff of a
    // later call, which can remove them.
    try {
        // Computed once, so the limit does not move while the batches run. With 25000 old rows
        // they delete 10000, 10000 and 5000, and the short one ends the loop; exactly 20000 take a
        // third batch that deletes nothing.
        const std::string cutoff = sinceIso(keepDays);
        while (queries_.pruneAnswerHistoryBatch(cutoff, kBatch) == kBatch) std::this_thread::yield();
    } catch (...) {
    }
}

// The job holds a bare `this`, here and in the calls below, so the repository must outlive its
// pending futures.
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
