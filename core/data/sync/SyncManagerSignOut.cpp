// The sign-out: a final sync bounded in time decides whether the local
// progress may go; when the account state turns signed-out the account's
// tasks stop, its unsent answers are dropped and, if allowed, it is wiped.
#include "core/data/sync/SyncManager.h"

namespace palomir::trainer::data::sync {

bool SyncManager::letzterAbgleich() {
    if (!flag(pullDone_)) return false;
    const bool answersUploaded = antwortenHochladen();
    const Push pushed = pushStand();
    return (pushed == Push::GEPUSHT || pushed == Push::UNNOETIG) && answersUploaded;
}

async::Future<void> SyncManager::beforeSignOut(bool accountDeleted) {
    auto id = uid();
    if (!id) return async::readyFuture();
    if (accountDeleted) {
        std::lock_guard lock(fieldsMutex_);
        abmeldung_ = Abmeldung{*id, true};
        return async::readyFuture();
    }
    return runForCaller<void>(
        callerScope_,
        [this, id = *id] {
            // The final sync runs as a task of its own so the time limit can cancel it.
            struct Result {
                std::mutex mutex;
                std::optional<bool> value;
                std::exception_ptr error;
            };
            auto result = std::make_shared<Result>();
            auto timer = CancelToken::make(currentToken());
            auto sync = launchAsCaller([this, result, timer] {
                try {
                    bool ok = false;
                    auto failed = failureOf([&] { ok = letzterAbgleich(); });
                    std::lock_guard lock(result->mutex);
                    if (failed) result->error = failed;
                    else result->value = ok;
                } catch (const Cancelled&) {
                }
                timer->cancel();
            });
            sleepUntilCancelled(*clock_, timer, ABMELDE_ABGLEICH_MS);
            sync->cancelAndJoin();
            checkCancelled();
            bool lokalDarfWeg = false;
            {
                std::lock_guard lock(result->mutex);
                if (result->error) std::rethrow_exception(result->error);
                lokalDarfWeg = result->value.value_or(false);
            }
            std::lock_guard lock(fieldsMutex_);
            abmeldung_ = Abmeldung{id, lokalDarfWeg};
        },
        [] {});
}

void SyncManager::signOutAborted() {
    std::lock_guard lock(fieldsMutex_);
    abmeldung_.reset();
}

void SyncManager::onSignOut() {
    std::optional<Abmeldung> prepared;
    {
        std::lock_guard lock(fieldsMutex_);
        prepared = std::exchange(abmeldung_, std::nullopt);
    }
    cancelAccountTasks();
    std::optional<std::string> old;
    {
        TaskLock lock(syncMutex_);
        std::lock_guard fields(fieldsMutex_);
        old = currentUid_;
        pullDone_ = false;
        signInPrepared_ = false;
        currentUid_.reset();
    }
    stoppeBeobachter();
    {
        std::lock_guard fields(fieldsMutex_);
        memoryBase_.reset();
        lastSyncedSettings_.reset();
        signInBase_.reset();
    }
    status_.set(SyncIdle{});
    initialPullSettled_.set(true);
    signInSynced_.set(true);
    if (!old) return;
    // This account's unsent answers go with its sign-out; other accounts'
    // keep waiting for theirs.
    answers_.dropAccount(*old);
    if (!prepared || prepared->uid != *old || !prepared->lokalDarfWeg) return;
    // The settings go first: a sign-out cut short after them (the next sign-in
    // arriving) leaves the owner stored, and that sign-in wipes the rest.
    // Should they fail, the wipe keeps the owner, so the next account's
    // sign-in resets them.
    bool settingsReset = true;
    if (settings_) {
        if (auto failed = failureOf([&] { await(settings_->resetAccountSynced()); })) {
            log_->failed("sign-out settings reset", messageOf(failed, "settings"));
            settingsReset = false;
        }
    }
    TaskLock lock(syncMutex_);
    if (auto failed = failureOf([&] { await(local_->wipeUserData(!settingsReset)); }))
        log_->failed("sign-out wipe", messageOf(failed, "wipe"));
}

}  // namespace palomir::trainer::data::sync
