#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/db/PalomirDatabase.h"
#include "core/domain/GameState.h"
#include "core/util/Clock.h"
#include "core/util/async/FifoMutex.h"
#include "core/util/async/Future.h"
#include "core/util/async/Stream.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data {

// The one owner of the player's stored progress, its answer history and the
// sync bookkeeping. Every write holds one FIFO mutex; nothing is cached.
class GameStateRepository {
public:
    using GameState = domain::GameState;
    using Transform = std::function<GameState(const GameState&)>;

    static constexpr const char* KEY_SYNC_BASE = "sync_base_state";
    static constexpr const char* KEY_SYNC_INFLIGHT = "sync_inflight_state";
    static constexpr const char* KEY_SYNC_OWNER = "sync_owner_uid";

    GameStateRepository(std::shared_ptr<db::PalomirDatabase> db, std::shared_ptr<const Clock> clock = Clock::system(),
                        async::WorkerPool& pool = async::WorkerPool::shared());

    // ---- local progress ----
    async::Future<GameState> snapshot();
    async::Future<GameState> dbSnapshot();
    // Atomic read-modify-write. `transform` runs under the mutex and must not
    // call back into this repository.
    async::Future<GameState> update(Transform transform);
    async::Future<GameState> setDailyGoal(std::int32_t minutes);  // clamped to 5..240
    async::Future<void> save(GameState state);
    // Deletes progress and history, keeps owned themes and settings.
    async::Future<void> reset();
    async::Future<std::int64_t> recordAnswer(std::string questionId, bool wasCorrect);
    // Newest first, each id once; a negative limit fails.
    async::Future<std::vector<std::string>> recentlyAnsweredIds(std::int32_t limit);
    async::Future<std::vector<std::string>> recentIncorrectIds(std::int32_t limit);
    // One emission when collecting starts and one per commit that touched the
    // progress tables; each emission is one consistent snapshot.
    async::Stream<GameState> observe();

    // ---- sync bookkeeping ----
    async::Future<std::optional<GameState>> syncBase();
    async::Future<void> setSyncBase(std::optional<GameState> state);
    async::Future<std::optional<GameState>> syncInflight();
    async::Future<std::int64_t> setSyncInflight(GameState state);
    async::Future<std::optional<std::string>> syncOwner();
    // Returns whether local progress was wiped (another owner was stored).
    async::Future<bool> claimOwner(std::string uid);
    // `keepOwner`: the device stays marked as that account's, so the next
    // account's sign-in still treats what is left (its settings) as another's.
    async::Future<void> wipeUserData(bool keepOwner = false);
    async::Future<void> saveFromServer(GameState state, std::optional<GameState> localBase);
    async::Future<void> saveFromServerAsBase(GameState state, std::optional<GameState> localBase);

    // Three-way merge of the server's state onto local progress made since `base`.
    static GameState rebase(const GameState& server, const GameState& base, const GameState& local);
    // The stored-text mapping of the bookkeeping: every member written.
    static std::string encode(const GameState& state);
    static std::optional<GameState> decode(const std::string& text);

    // Synchronous read of the tables in one snapshot (used by the above).
    static GameState readState(db::PalomirDatabaseQueries& queries);

    // Runs `read` on the pool once the writes queued before it are done,
    // without holding the lock while it runs: a read of the history through
    // other means then sees every answer recorded before the call.
    template <class F>
    auto readAfterWriters(F read) -> async::Future<std::invoke_result_t<F>> {
        using R = std::invoke_result_t<F>;
        async::Promise<R> promise;
        auto future = promise.future();
        mutex_.acquire(pool_, [this, promise, read = std::move(read)]() mutable {
            mutex_.release();
            promise.fulfil(read);
        });
        return future;
    }

private:
    void writeToDb(const GameState& state);
    void saveFromServerInternal(const GameState& state, const std::optional<GameState>& localBase);
    void wipeInternal(bool keepOwner = false);
    std::optional<GameState> readStored(const char* key);

    std::shared_ptr<db::PalomirDatabase> db_;
    db::PalomirDatabaseQueries& queries_;
    std::shared_ptr<const Clock> clock_;
    async::WorkerPool& pool_;
    async::FifoMutex mutex_;
};

}  // namespace palomir::trainer::data
