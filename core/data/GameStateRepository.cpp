/*
 * Keeps the learner's progress in the local database and merges it with a server's copy. The
 * asynchronous calls hand their work to the worker pool, and those that write go through mutex_,
 * so one call's read-modify-write cannot interleave with another's. readState and writeToDb
 * translate between rows and GameState for the local operations and the sync calls alike. Sync
 * state lives beside the progress as settings, and rebase puts local progress made since a given
 * base on top of a server state.
 */
#include "core/data/GameStateRepository.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_set>

#include "core/domain/Errors.h"
#include "core/util/IsoTime.h"

namespace palomir::trainer::data {

using domain::GameState;
using domain::Subject;
using domain::SubjectStats;

namespace {

// The tables readState depends on; a table added there belongs here too, or its changes would not
// wake observers.
const std::vector<std::string>& stateTables() {
    static const auto& tables = *new std::vector<std::string>{"GameStateEntity", "SubjectStatsEntity", "UnlockedBadgeEntity"};
    return tables;
}

// Keeps the low 32 bits instead of failing: 4294967301 becomes 5, and 2147483648 becomes
// -2147483648.
std::int32_t narrow(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// Saturates where narrow wraps: -7 gives 0, and 3000000000 gives 2147483647.
std::int32_t atLeastZero(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
}

void requireLimit(std::int32_t limit) {
    if (limit < 0) throw domain::ArgumentError("Failed requirement.");
}

std::vector<std::string> firstOccurrences(std::vector<std::string> ids, std::int32_t limit) {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    for (auto& id : ids) {
        // Tested before the insert, so a limit of 0 yields an empty list. With limit 2, the ids a,
        // a, b, c give a, b.
        if (static_cast<std::int32_t>(out.size()) >= limit) break;
        // The set takes a copy first; only then may the id be moved into the result.
        if (seen.insert(id).second) out.push_back(std::move(id));
    }
    return out;
}

// Keeps the collector's reads coalesced: one read runs at a time, and a
// change that arrives while it runs gives exactly one more read.
class StateObserver final : public db::QueryListener, public std::enable_shared_from_this<StateObserver> {
public:
    StateObserver(std::shared_ptr<db::PalomirDatabase> db, async::WorkerPool& pool,
                  async::Stream<GameState>::Next next, async::Stream<GameState>::Error error)
        : db_(std::move(db)), pool_(pool), next_(std::move(next)), error_(std::move(error)) {}

    void queryResultsChanged() override { schedule(); }

    void start() {
        // Listening starts before the first read, so a commit between the two is not missed. The
        // schedule call then delivers the current state without waiting for a change.
        db_->driver().addListener(stateTables(), shared_from_this());
        schedule();
    }
    // Only the first call removes the listener. The lock is released before calling the driver, so
    // mutex_ is not held while the driver does its own work. A drain already past its cancellation
    // check can still deliver one state after this returns.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return;
            cancelled_ = true;
        }
        db_->driver().removeListener(stateTables(), shared_from_this());
    }

private:
    void schedule() {
        std::lock_guard lock(mutex_);
        if (cancelled_) return;
        if (running_) {
            dirty_ = true;
            return;
        }
        running_ = true;
        // The captured pointer keeps the observer alive until the drain ends, even if the
        // subscription is gone by then.
        pool_.post([self = shared_from_this()] { self->drain(); });
    }

    void drain() {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                // Cleared before the read, not after it: a change arriving during the read sets
                // the flag again, and clearing it later would lose that change.
                dirty_ = false;
                if (cancelled_) {
                    running_ = false;
                    return;
                }
            }
            try {
                GameState s = GameStateRepository::readState(db_->palomirDatabaseQueries());
                next_(s);
            } catch (...) {
                // Reached when the read fails or when next_ throws. The first failure ends the
                // observation. The inner block must release mutex_ before stop() runs, because
                // stop() locks it again.
                auto e = std::current_exception();
                {
                    std::lock_guard lock(mutex_);
                    running_ = false;
                }
                stop();
                if (error_) error_(e);
                return;
            }
            std::lock_guard lock(mutex_);
            // The test and the clearing of running_ share one lock. A concurrent change therefore
            // either sets dirty_ in time for this test or finds running_ false and posts a new
            // drain.
            if (!dirty_ || cancelled_) {
                running_ = false;
                return;
            }
        }
    }

    std::shared_ptr<db::PalomirDatabase> db_;
    async::WorkerPool& pool_;
    async::Stream<GameState>::Next next_;
    async::Stream<GameState>::Error error_;
    std::mutex mutex_;
    bool running_ = false;
    bool dirty_ = false;
    bool cancelled_ = false;
};

}  // namespace

// queries_ is initialised from the member db_, as the parameter has been moved from, so db_ must
// be declared before it. The pool is held by reference and must outlive the repository.
GameStateRepository::GameStateRepository(std::shared_ptr<db::PalomirDatabase> db, std::shared_ptr<const Clock> clock,
                                         async::WorkerPool& pool)
    : db_(std::move(db)), queries_(db_->palomirDatabaseQueries()), clock_(std::move(clock)), pool_(pool) {}

// ---- reading and writing the state -----------------------------------------

GameState GameStateRepository::readState(db::PalomirDatabaseQueries& queries) {
    std::optional<db::GameStateEntity> row;
    std::vector<db::SubjectStatsEntity> subjects;
    std::vector<db::UnlockedBadgeEntity> badges;
    // One snapshot: a commit in between cannot mix old totals with new badges.
    queries.driver().readTransaction([&] {
        row = queries.gameStateRow().executeAsOneOrNull();
        // Without the main row the result is a default GameState, and subject or badge rows are
        // not looked at.
        if (!row) return;
        subjects = queries.allSubjectStats().executeAsList();
        badges = queries.allUnlockedBadges().executeAsList();
    });
    GameState s;
    if (!row) return s;
    s.totalXp = narrow(row->totalXp);
    s.totalAnswered = narrow(row->totalAnswered);
    s.totalCorrect = narrow(row->totalCorrect);
    s.gems = narrow(row->gems);
    s.bestStreak = narrow(row->bestStreak);
    s.dailyStreak = narrow(row->dailyStreak);
    // A date that does not parse reads as absent; the next write repairs it.
    if (row->lastPlayedDay) s.lastPlayedDay = parseIsoDate(*row->lastPlayedDay);
    s.todayXp = narrow(row->todayXp);
    s.dailyGoalXp = narrow(row->dailyGoalXp);
    s.freeze = narrow(row->powerUpFreeze);
    s.fifty = narrow(row->powerUpFifty);
    s.doubleXp = narrow(row->powerUpDoubleXp);
    for (auto& r : subjects) {
        // Rows whose id matches no known subject are skipped rather than failing the whole read.
        if (auto subject = domain::subjectFromStorageId(r.subjectId))
            s.perSubject.put(*subject, SubjectStats{narrow(r.answered), narrow(r.correct)});
    }
    for (auto& b : badges) s.unlockedBadgeIds.insert(std::move(b.badgeId));
    return s;
}

// Writes totals, subjects and badges in one transaction, so a snapshot cannot catch them half
// written. It issues no deletes of its own: leaving a subject or badge out of the state is not a
// request to remove it.
void GameStateRepository::writeToDb(const GameState& s) {
    queries_.transaction([&] {
        db::GameStateEntity row;
        row.totalXp = s.totalXp;
        row.totalAnswered = s.totalAnswered;
        row.totalCorrect = s.totalCorrect;
        row.gems = s.gems;
        row.bestStreak = s.bestStreak;
        row.dailyStreak = s.dailyStreak;
        if (s.lastPlayedDay) row.lastPlayedDay = formatIsoDate(*s.lastPlayedDay);
        row.todayXp = s.todayXp;
        row.dailyGoalXp = s.dailyGoalXp;
        row.powerUpFreeze = s.freeze;
        row.powerUpFifty = s.fifty;
        row.powerUpDoubleXp = s.doubleXp;
        queries_.upsertGameState(row);
        for (const auto& [subject, stats] : s.perSubject)
            queries_.upsertSubjectStats(std::string(domain::storageId(subject)), stats.answered, stats.correct);
        for (const auto& id : s.unlockedBadgeIds) queries_.unlockBadge(id, formatIsoInstant(clock_->now()));
    });
}

// ---- local operations --------------------------------------------------------

async::Future<GameState> GameStateRepository::snapshot() {
    // The task captures this, so the repository must outlive its pending work; the same holds for
    // the other pooled calls.
    return pool_.submit([this] { return readState(queries_); });
}

async::Future<GameState> GameStateRepository::dbSnapshot() { return snapshot(); }

async::Future<GameState> GameStateRepository::update(Transform transform) {
    // Reading, transforming and writing happen under one hold of the lock, so two concurrent
    // increments both count. If the transform throws, nothing is written. The transform must not
    // wait for another call that needs mutex_, since that call cannot start until this one ends.
    return mutex_.withLock(pool_, [this, transform = std::move(transform)] {
        GameState next = transform(readState(queries_));
        writeToDb(next);
        return next;
    });
}

async::Future<GameState> GameStateRepository::setDailyGoal(std::int32_t minutes) {
    // Out-of-range goals are pulled to the nearest bound: 3 becomes 5, and 500 becomes 240.
    const std::int32_t goal = std::clamp(minutes, 5, 240);
    return update([goal](const GameState& s) {
        GameState n = s;
        n.dailyGoalXp = goal;
        return n;
    });
}

async::Future<void> GameStateRepository::save(GameState state) {
    return mutex_.withLock(pool_, [this, state = std::move(state)] { writeToDb(state); });
}

async::Future<void> GameStateRepository::reset() {
    return mutex_.withLock(pool_, [this] { queries_.transaction([&] { queries_.resetGameState(); }); });
}

async::Future<std::int64_t> GameStateRepository::recordAnswer(std::string questionId, bool wasCorrect) {
    return mutex_.withLock(pool_, [this, questionId = std::move(questionId), wasCorrect] {
        return queries_.recordAnswer(questionId, wasCorrect ? 1 : 0, formatIsoInstant(clock_->now()));
    });
}

async::Future<std::vector<std::string>> GameStateRepository::recentlyAnsweredIds(std::int32_t limit) {
    // A negative limit is reported through the returned future instead of being thrown at the
    // caller; 0 is accepted.
    try {
        requireLimit(limit);
    } catch (...) {
        async::Promise<std::vector<std::string>> p;
        p.setError(std::current_exception());
        return p.future();
    }
    return readAfterWriters(
        [this, limit] { return firstOccurrences(queries_.recentlyAnsweredQuestionIds(limit).executeAsList(), limit); });
}

async::Future<std::vector<std::string>> GameStateRepository::recentIncorrectIds(std::int32_t limit) {
    try {
        requireLimit(limit);
    } catch (...) {
        async::Promise<std::vector<std::string>> p;
        p.setError(std::current_exception());
        return p.future();
    }
    return readAfterWriters(
        [this, limit] { return firstOccurrences(queries_.incorrectQuestionIds(limit).executeAsList(), limit); });
}

async::Stream<GameState> GameStateRepository::observe() {
    // Captures the database and the pool instead of this, so a stream may outlive the repository
    // but not the pool. Each subscription gets an observer of its own.
    auto db = db_;
    async::WorkerPool* pool = &pool_;
    return async::Stream<GameState>([db, pool](async::Stream<GameState>::Next next,
                                               async::Stream<GameState>::Error error) {
        auto observer = std::make_shared<StateObserver>(db, *pool, std::move(next), std::move(error));
        observer->start();
        return async::Subscription([observer] { observer->stop(); });
    });
}

// ---- sync bookkeeping ----------------------------------------------------------

std::string GameStateRepository::encode(const GameState& state) {
    return GameState::toJsonText(state, domain::JsonDefaults::Write);
}

// Text that cannot be parsed counts as absent, so callers of readStored cannot tell a damaged
// entry from a missing one.
std::optional<GameState> GameStateRepository::decode(const std::string& text) {
    try {
        return GameState::fromJsonText(text);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<GameState> GameStateRepository::readStored(const char* key) {
    auto text = queries_.settingByKey(key).executeAsOneOrNull();
    if (!text) return std::nullopt;
    return decode(*text);
}

async::Future<std::optional<GameState>> GameStateRepository::syncBase() {
    return pool_.submit([this] { return readStored(KEY_SYNC_BASE); });
}

async::Future<std::optional<GameState>> GameStateRepository::syncInflight() {
    return pool_.submit([this] { return readStored(KEY_SYNC_INFLIGHT); });
}

async::Future<void> GameStateRepository::setSyncBase(std::optional<GameState> state) {
    return mutex_.withLock(pool_, [this, state = std::move(state)] {
        queries_.transaction([&] {
            if (state) queries_.upsertSetting(KEY_SYNC_BASE, encode(*state));
            else queries_.deleteSetting(KEY_SYNC_BASE);
            // The inflight entry goes in the same transaction whether the base was set or removed,
            // so no reader finds a new base beside an old inflight state.
            queries_.deleteSetting(KEY_SYNC_INFLIGHT);
        });
    });
}

async::Future<std::int64_t> GameStateRepository::setSyncInflight(GameState state) {
    return mutex_.withLock(pool_, [this, state = std::move(state)] {
        return queries_.upsertSetting(KEY_SYNC_INFLIGHT, encode(state));
    });
}

async::Future<std::optional<std::string>> GameStateRepository::syncOwner() {
    return pool_.submit([this] { return queries_.settingByKey(KEY_SYNC_OWNER).executeAsOneOrNull(); });
}

// Opens no transaction itself; the caller must wrap it so that progress and sync settings
// disappear together.
void GameStateRepository::wipeInternal(bool keepOwner) {
    queries_.wipeUserProgress();
    queries_.deleteSetting(KEY_SYNC_BASE);
    queries_.deleteSetting(KEY_SYNC_INFLIGHT);
    if (!keepOwner) queries_.deleteSetting(KEY_SYNC_OWNER);
}

async::Future<bool> GameStateRepository::claimOwner(std::string uid) {
    return mutex_.withLock(pool_, [this, uid = std::move(uid)] {
        return queries_.transactionWithResult([&] {
            auto stored = queries_.settingByKey(KEY_SYNC_OWNER).executeAsOneOrNull();
            // A first claim wipes nothing. With "a" stored, claiming "a" returns false and keeps
            // the data, while claiming "b" wipes the progress, stores "b" and returns true.
            const bool wipe = stored && *stored != uid;
            if (wipe) wipeInternal();
            queries_.upsertSetting(KEY_SYNC_OWNER, uid);
            return wipe;
        });
    });
}

async::Future<void> GameStateRepository::wipeUserData(bool keepOwner) {
    return mutex_.withLock(pool_, [this, keepOwner] { queries_.transaction([&] { wipeInternal(keepOwner); }); });
}

// If the local state still equals localBase, there is no local progress to keep and the server
// state is written as it is. The same happens without a base, so local differences are then not
// merged. Callers hold mutex_ and an open transaction, which keeps the comparison and the write
// together.
void GameStateRepository::saveFromServerInternal(const GameState& state, const std::optional<GameState>& localBase) {
    GameState local = readState(queries_);
    if (localBase && !(local == *localBase)) writeToDb(rebase(state, *localBase, local));
    else writeToDb(state);
}

async::Future<void> GameStateRepository::saveFromServer(GameState state, std::optional<GameState> localBase) {
    return mutex_.withLock(pool_, [this, state = std::move(state), localBase = std::move(localBase)] {
        queries_.transaction([&] { saveFromServerInternal(state, localBase); });
    });
}

async::Future<void> GameStateRepository::saveFromServerAsBase(GameState state, std::optional<GameState> localBase) {
    return mutex_.withLock(pool_, [this, state = std::move(state), localBase = std::move(localBase)] {
        queries_.transaction([&] {
            saveFromServerInternal(state, localBase);
            // Stores the server's state, not the merged one, so unsent local progress stays
            // visible as a difference. With base 100, local 130 and server 120, the database gets
            // 150 and the new base is 120, leaving the 30 still to send.
            queries_.upsertSetting(KEY_SYNC_BASE, encode(state));
            queries_.deleteSetting(KEY_SYNC_INFLIGHT);
        });
    });
}

// Three-way merge of server s, common base b and local l. Counters become l + s - b, which keeps
// both sides' changes: gems of 7 locally, 12 on the server and 10 in the base give 9. Results
// below zero are raised to 0.
GameState GameStateRepository::rebase(const GameState& s, const GameState& b, const GameState& l) {
    // Sums in 32 bits as stored; wider here so an overflow cannot go negative by accident.
    auto sum = [](std::int32_t lv, std::int32_t sv, std::int32_t bv) {
        return atLeastZero(static_cast<std::int64_t>(lv) + sv - bv);
    };
    GameState m;
    m.totalXp = sum(l.totalXp, s.totalXp, b.totalXp);
    m.totalAnswered = sum(l.totalAnswered, s.totalAnswered, b.totalAnswered);
    m.totalCorrect = sum(l.totalCorrect, s.totalCorrect, b.totalCorrect);
    m.gems = sum(l.gems, s.gems, b.gems);
    m.freeze = sum(l.freeze, s.freeze, b.freeze);
    m.fifty = sum(l.fifty, s.fifty, b.fifty);
    m.doubleXp = sum(l.doubleXp, s.doubleXp, b.doubleXp);
    // Streaks are not sums of independent gains, so the larger one is taken instead of adding
    // differences.
    m.bestStreak = std::max(s.bestStreak, l.bestStreak);
    m.dailyStreak = std::max(s.dailyStreak, l.dailyStreak);
    // The later day wins; if only one side has a date, that one is used.
    if (s.lastPlayedDay && l.lastPlayedDay) m.lastPlayedDay = std::max(*s.lastPlayedDay, *l.lastPlayedDay);
    else m.lastPlayedDay = s.lastPlayedDay ? s.lastPlayedDay : l.lastPlayedDay;

    using namespace std::chrono;
    const year_month_day epoch{year{1970}, January, day{1}};
    // The epoch stands in for a missing date, so a side without one loses to a side that played
    // later. If both are missing they compare equal and take the summing branch.
    const auto ld = l.lastPlayedDay.value_or(epoch);
    const auto sd = s.lastPlayedDay.value_or(epoch);
    // Only XP of the same day may be added: local 40, server 50 and base 30 give 60. On different
    // days the later day's value is taken whole.
    if (ld == sd) m.todayXp = sum(l.todayXp, s.todayXp, b.todayXp);
    else m.todayXp = ld < sd ? s.todayXp : l.todayXp;

    // A goal changed locally since the base wins; otherwise the server's stands. With base 20 and
    // server 60, local 30 gives 30, but local 20 gives 60.
    m.dailyGoalXp = l.dailyGoalXp != b.dailyGoalXp ? l.dailyGoalXp : s.dailyGoalXp;

    // Badges are a union, so one unlocked on either side is kept, and the base is not consulted.
    for (const auto& id : s.unlockedBadgeIds) m.unlockedBadgeIds.insert(id);
    for (const auto& id : l.unlockedBadgeIds) m.unlockedBadgeIds.insert(id);

    auto merged = [&](Subject subject) {
        // A side that lacks the subject counts as zero, so a subject new on both sides simply adds
        // up: 4 and 6 answers give 10.
        const SubjectStats zero;
        const SubjectStats* ls = l.perSubject.find(subject);
        const SubjectStats* ss = s.perSubject.find(subject);
        const SubjectStats* bs = b.perSubject.find(subject);
        if (!ls) ls = &zero;
        if (!ss) ss = &zero;
        if (!bs) bs = &zero;
        return SubjectStats{sum(ls->answered, ss->answered, bs->answered), sum(ls->correct, ss->correct, bs->correct)};
    };
    for (const auto& [subject, st] : s.perSubject) m.perSubject.put(subject, merged(subject));
    // Adds the subjects known only locally; those already merged from the server's list are
    // skipped. A subject present only in the base is left out of the result.
    for (const auto& [subject, st] : l.perSubject) {
        if (!m.perSubject.find(subject)) m.perSubject.put(subject, merged(subject));
    }
    return m;
}

}  // namespace palomir::trainer::data
