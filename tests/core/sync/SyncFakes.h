/*
 * Test doubles that let a sync manager run against virtual time and an in-memory server. A device
 * owns one manager together with its database, repositories, account layer and clock, while the
 * server is passed in by shared pointer, so several devices can use the same one. Tests steer from
 * outside: they change the account state, set failure switches on the server under its mutex, and
 * advance the clock to release sleeping retries. The manager works on other threads, so results
 * are polled in real time or read as copies taken under a lock. A sleep ends only through an
 * advance or a cancellation, so a test must advance the clock before it blocks on work that is
 * backing off.
 */
#pragma once
#include "core/util/async/WorkerPool.h"
// Fakes for the sync manager: a virtual clock, an account layer whose state
// the test sets, and a server kept in memory that can fail or lose replies.
#include <atomic>
#include <cstdio>
#include <ostream>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/data/GameStateRepository.h"
#include "core/data/SettingsRepository.h"
#include "core/data/auth/AuthRepository.h"
#include "core/data/auth/BackendErrors.h"
#include "core/data/remote/ProgressRemote.h"
#include "core/data/sync/SyncManager.h"
#include "core/data/sync/Tasks.h"
#include "tests/core/db/TestDb.h"

namespace palomir::trainer::synctest {

using data::AppSettings;
using data::sync::AnswerEvent;
using data::sync::SyncManager;
using domain::GameState;

// Polls on the caller's thread about every 2 ms of real time, whatever the virtual clock shows.
// The last check after the deadline catches a condition that came true during the final nap. The
// predicate has to take its own locks.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

// Time moves only when the test says so; every requested sleep is logged.
class ManualClock final : public data::sync::SyncClock {
public:
    // Virtual milliseconds; two calls with no advance between them return the same value.
    std::int64_t nowMs() const override {
        std::lock_guard lock(s_->mutex);
        return s_->now;
    }
    void sleepFor(std::int64_t ms) override {
        data::sync::checkCancelled();
        // The callback holds its own reference to the state, so it stays valid even if it runs
        // after the clock object is gone.
        auto s = s_;
        auto token = data::sync::currentToken();
        const std::uint64_t id = token ? token->onCancel([s] {
            { std::lock_guard lock(s->mutex); }
            // Taking and releasing the mutex before this notify closes a gap: a sleeper that has
            // just found no cancellation pending still holds the mutex until it waits, so the
            // wake-up cannot fall between its check and its wait.
            s->cv.notify_all();
        })
                                       : 0;
        // Cancellation is noted here and thrown later, so that the sleeper count is lowered and
        // the callback removed first.
        bool cancelled = false;
        {
            std::unique_lock lock(s->mutex);
            // The deadline counts from the virtual time at entry. At 1,000,000 a sleep of 2000
            // ends at 1,002,000, and an advance of 500 leaves it sleeping. A sleep of zero or less
            // is logged but does not wait.
            const std::int64_t deadline = s->now + ms;
            // Logged under the same lock that fixed the deadline. A test that sees the entry can
            // advance the clock and be sure this sleep counts the advance.
            s->log.push_back(ms);
            ++s->sleepers;
            s->cv.notify_all();
            while (s->now < deadline) {
                if (data::sync::cancellationPending()) {
                    cancelled = true;
                    break;
                }
                s->cv.wait(lock);
            }
            --s->sleepers;
        }
        // Done after the mutex is released, because the callback locks the same mutex.
        if (token) token->removeOnCancel(id);
        if (cancelled) throw data::sync::Cancelled();
        data::sync::checkCancelled();
    }
    // Wakes all sleepers; those whose deadline is still ahead go back to waiting.
    void advance(std::int64_t ms) {
        {
            std::lock_guard lock(s_->mutex);
            s_->now += ms;
        }
        s_->cv.notify_all();
    }
    // The sleeps asked for so far, in order.
    std::vector<std::int64_t> sleeps() const {
        std::lock_guard lock(s_->mutex);
        return s_->log;
    }
    // Sleeps asked for other than the flush loop's interval.
    std::vector<std::int64_t> waits() const {
        // Filters by length alone, so any sleep exactly as long as the flush interval is left out,
        // whoever asked for it.
        std::vector<std::int64_t> out;
        for (auto ms : sleeps())
            if (ms != SyncManager::FLUSH_INTERVAL_MS) out.push_back(ms);
        return out;
    }
    // A sleeper whose deadline has passed is still counted until its thread has woken and left the
    // loop.
    int sleepers() const {
        std::lock_guard lock(s_->mutex);
        return s_->sleepers;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable cv;
        std::int64_t now = 1'000'000;
        std::vector<std::int64_t> log;
        int sleepers = 0;
    };
    std::shared_ptr<State> s_ = std::make_shared<State>();
};

// An account layer without a backend. Setting the state value is all that signing in or out does,
// and observers of that value react to it. The profile lookup completes at once with no profile.
class TestAuth final : public data::auth::AuthRepository {
public:
    const async::StateValue<domain::AuthState>& state() const override { return state_; }
    async::Future<std::optional<domain::UserProfile>> currentProfile() override {
        return async::readyFuture(std::optional<domain::UserProfile>{});
    }
    void signIn(const std::string& uid) {
        domain::UserProfile p;
        p.id = uid;
        p.email = uid + "@example.org";
        state_.set(domain::Authenticated{p});
    }
    // Changes the state directly and does not call the manager's sign-out preparation. Without
    // that call first, a test plays a session that was simply lost.
    void signOutNow() { state_.set(domain::Unauthenticated{}); }

    async::StateValue<domain::AuthState> state_{domain::Unauthenticated{}};
};

// Its message ends up in the manager's status text, which the tests compare word for word.
class RemoteDown : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The server's copy of one account, in memory.
class FakeRemote final : public data::remote::ProgressRemote {
public:
    // One push as it arrived, recorded even if the call then fails or hangs.
    struct Push {
        GameState state;
        std::optional<GameState> previous;
    };

    async::Future<std::optional<GameState>> pullGameState() override {
        std::lock_guard lock(mutex);
        // Counted before the failure check, so failed pulls count as well.
        ++pullCalls;
        if (failPulls != 0) return fail<std::optional<GameState>>(failPulls);
        // An empty optional means that the account has no progress on the server yet.
        return async::readyFuture(server);
    }
    async::Future<std::optional<AppSettings>> pullSettings() override {
        std::lock_guard lock(mutex);
        if (offline) return fail<std::optional<AppSettings>>(offlineCount);
        return async::readyFuture(settings);
    }
    async::Future<void> pushAnswerBatch(std::vector<AnswerEvent> answers, std::string account) override {
        std::lock_guard lock(mutex);
        // Recorded before any check, so the list shows attempts, including those that fail or are
        // refused.
        batchCalls.push_back(answers);
        batchAccounts.push_back(account);
        // Like the real store: never under another account's session.
        if (session && session() != std::optional(account)) {
            async::Promise<void> p;
            p.setError(std::make_exception_ptr(data::remote::AccountChanged("another account")));
            return p.future();
        }
        // Fails before anything is stored, unlike a lost reply, which fails after storing.
        if (failBatches != 0) return fail<void>(failBatches);
        // The backend refuses a whole batch for one bad element.
        for (auto& e : answers)
            if (refuse && refuse(e)) {
                async::Promise<void> p;
                p.setError(std::make_exception_ptr(data::auth::RestApiError("invalid_payload", refuseStatus)));
                return p.future();
            }
        // Stores each event once by its client id, in the overall list and in the account's own.
        // An id sent under two accounts is in the overall list once and in both account lists.
        for (auto& e : answers) {
            bool seen = false;
            for (auto& s : stored) seen = seen || s.clientUuid == e.clientUuid;
            if (!seen) stored.push_back(e);
            auto& mine = storedFor[account];
            bool seenHere = false;
            for (auto& s : mine) seenHere = seenHere || s.clientUuid == e.clientUuid;
            if (!seenHere) mine.push_back(e);
        }
        // The events are already stored here, so the sender sees a failure for a batch that
        // arrived. The switch resets itself, and the resend succeeds.
        if (loseBatchReply) {
            loseBatchReply = false;
            return fail<void>(one);
        }
        return async::readyFuture();
    }
    async::Future<void> pushGameState(GameState state, std::optional<GameState> previous) override {
        std::lock_guard lock(mutex);
        pushes.push_back({state, previous});
        if (hangPushes) {
            // The promise is kept but never fulfilled, so the caller's future stays pending. The
            // server state is left unchanged.
            hung.emplace_back();
            return hung.back().future();
        }
        if (failPushes != 0) return fail<void>(failPushes);
        // Set before the lost-reply check, so a push that reports failure can still have changed
        // the server.
        server = state;
        if (losePushReply) {
            losePushReply = false;
            return fail<void>(one);
        }
        return async::readyFuture();
    }
    async::Future<void> pushSettings(AppSettings s) override {
        std::lock_guard lock(mutex);
        settingsPushes.push_back(s);
        if (offline) return fail<void>(offlineCount);
        settings = s;
        return async::readyFuture();
    }

    std::vector<Push> pushList() {
        std::lock_guard lock(mutex);
        return pushes;
    }
    std::vector<std::vector<AnswerEvent>> batches() {
        std::lock_guard lock(mutex);
        return batchCalls;
    }
    std::vector<AnswerEvent> storedAnswers() {
        std::lock_guard lock(mutex);
        return stored;
    }
    // What the server holds for one account.
    std::vector<AnswerEvent> storedAnswers(const std::string& account) {
        // An account without answers gets an empty entry here and yields an empty list.
        std::lock_guard lock(mutex);
        return storedFor[account];
    }
    std::optional<GameState> serverState() {
        std::lock_guard lock(mutex);
        return server;
    }

    // Guards the fields below. Tests lock it to change switches while the manager runs. It is not
    // recursive: the locking methods must not be called while it is held, nor from the session and
    // refuse callbacks, which run under it.
    std::mutex mutex;
    std::optional<GameState> server;
    std::optional<AppSettings> settings;
    // Counts of calls still to fail; -1 fails every call.
    int failPulls = 0, failPushes = 0, failBatches = 0, offlineCount = -1, one = 1;
    bool offline = false;
    bool losePushReply = false, loseBatchReply = false;
    bool hangPushes = false;  // replies that never come
    // Who is signed in at the server; unset: anyone.
    std::function<std::optional<std::string>()> session;
    // Events the server refuses as invalid, and with which status.
    std::function<bool(const AnswerEvent&)> refuse;
    int refuseStatus = 400;
    std::vector<async::Promise<void>> hung;
    int pullCalls = 0;
    std::vector<Push> pushes;
    std::vector<std::vector<AnswerEvent>> batchCalls;
    // Same index as the batch calls: entry n names the account that batch n was sent for.
    std::vector<std::string> batchAccounts;
    std::vector<AnswerEvent> stored;
    std::map<std::string, std::vector<AnswerEvent>> storedFor;
    std::vector<AppSettings> settingsPushes;

private:
    // Builds an already failed future and uses up one planned failure. A count of 2 goes to 1 and
    // then 0, after which calls succeed; a negative count never changes. The caller holds the
    // mutex.
    template <class T>
    static async::Future<T> fail(int& count) {
        if (count > 0) --count;
        async::Promise<T> p;
        p.setError(std::make_exception_ptr(RemoteDown("server unreachable")));
        return p.future();
    }
};

// One device: its database, repositories, account layer and manager.
struct Device {
    // Declared first and so destroyed last, after the repositories that work on it.
    storetest::TestDb db;
    std::shared_ptr<data::GameStateRepository> local = std::make_shared<data::GameStateRepository>(
        db.database, std::make_shared<FixedClock>(std::chrono::sys_days{std::chrono::year{2026} / 3 / 7} +
                                                  std::chrono::hours{10}));
    std::shared_ptr<data::SettingsRepository> settings = std::make_shared<data::SettingsRepository>(db.database, "DE");
    std::shared_ptr<TestAuth> auth = std::make_shared<TestAuth>();
    std::shared_ptr<FakeRemote> remote;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<SyncManager> sync;

    std::string queueFile = db.dir.file(data::sync::AnswerQueueFile::kFileName);
    std::mutex logMutex;
    std::vector<std::string> logLines;

    explicit Device(std::shared_ptr<FakeRemote> r = std::make_shared<FakeRemote>()) : remote(std::move(r)) {
        settings->load().get();
        // Ties the server's session to this device's account. The lambda shares ownership of the
        // account layer, so it stays valid if the server outlives the device. With a shared
        // server, the device built last sets the session.
        remote->session = [auth = auth]() -> std::optional<std::string> {
            const auto s = auth->state().value();
            if (const auto* a = std::get_if<domain::Authenticated>(&s)) return a->profile.id;
            return std::nullopt;
        };
    }
    // Reads the manager started may still run on the pool: they finish
    // before the database goes.
    ~Device() { stopManager(); }
    // Must run before the members are destroyed: the log mutex and lines are declared after the
    // manager and would go first, while its log callback still uses them.
    void stopManager() {
        sync.reset();
        async::WorkerPool::shared().drain(std::chrono::seconds(5));
    }
    void start(bool withSettings = true) {
        SyncManager::Options o;
        o.clock = clock;
        o.answerQueueFile = queueFile;
        o.log = [this](std::string_view line) {
            std::lock_guard lock(logMutex);
            logLines.emplace_back(line);
        };
        // The new manager is built before an old one in this pointer is destroyed, which is why a
        // restart stops the old one first.
        sync = std::make_unique<SyncManager>(auth, local, remote, withSettings ? settings : nullptr,
                                             &SyncManager::defaultPullBackoff, std::move(o));
        sync->start();
    }
    // The app quits and starts again on the same data folder.
    void restart() {
        // The account state, server and clock carry over, so the new manager starts signed in if
        // the old one was, at the same virtual time.
        stopManager();
        start();
    }
    std::vector<std::string> logs() {
        std::lock_guard lock(logMutex);
        return logLines;
    }
    // Signs in and waits for the sign-in pull to settle.
    void signIn(const std::string& uid = "u1") {
        // Read before signing in, so that a fast pull cannot be missed. If pulls are set to keep
        // failing, the pull stays pending in its back-off; such tests set the account state
        // directly and advance the clock themselves.
        int before;
        {
            std::lock_guard lock(remote->mutex);
            before = remote->pullCalls;
        }
        auth->signIn(uid);
        // The pull of this sign-in has been made and has settled.
        eventually([&] {
            std::lock_guard lock(remote->mutex);
            return remote->pullCalls > before;
        });
        eventually([&] { return !sync->initialPullPending(); });
    }
    GameState progress() { return local->dbSnapshot().get(); }
};

// Fields not given keep their defaults, so whole states can be compared with ==.
inline GameState progress(int xp, int answered = 0, std::initializer_list<const char*> badges = {}) {
    GameState s;
    s.totalXp = xp;
    s.totalAnswered = answered;
    for (auto b : badges) s.unlockedBadgeIds.insert(b);
    return s;
}

// The same event for the same number, so tests can compare what arrived.
inline AnswerEvent answer(int i) {
    // The text is 36 characters plus the terminator. For 7 it ends in 000000000007, and the event
    // is Q7, answered wrong, with choice 3.
    char uuid[40];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-4000-8000-%012d", i);
    return AnswerEvent("Q" + std::to_string(i), i % 2 == 0, 12.5f, i % 4, "2026-03-07T10:00:00Z", uuid);
}

}  // namespace palomir::trainer::synctest

namespace palomir::trainer::data::sync {
// GoogleTest finds these printers by argument-dependent lookup, so each has to be in its type's
// own namespace.
inline void PrintTo(const AnswerEvent& e, std::ostream* os) { *os << e.toString(); }
inline void PrintTo(const Abmeldung& a, std::ostream* os) { *os << a.toString(); }
}  // namespace palomir::trainer::data::sync
namespace palomir::trainer::domain {
inline void PrintTo(const GameState& s, std::ostream* os) { *os << s.toString(); }
}  // namespace palomir::trainer::domain
