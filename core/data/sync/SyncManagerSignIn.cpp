// The account-state collector and the sign-in sequence: the local progress is
// claimed for the account and the sync base fixed before the pull starts.
#include "core/data/sync/SyncManager.h"

namespace palomir::trainer::data::sync {

using domain::GameState;

void SyncManager::collect() {
    // Shared with the subscriptions: a delivery may still be running while they end.
    auto runner = std::make_shared<LatestRunner<domain::AuthState>>();
    auto auth = auth_;
    auto a = auth_->state().subscribe([runner](const domain::AuthState& s) { runner->offer(s); });
    auto r = pullRestarts_.subscribe([runner, auth](const std::int32_t&) { runner->offer(auth->state().value()); });
    runner->run([this](const domain::AuthState& s) { handleAuthState(s); });
}

void SyncManager::handleAuthState(const domain::AuthState& state) {
    if (const auto* signed_ = std::get_if<domain::Authenticated>(&state)) {
        const std::string& id = signed_->profile.id;
        bool busy, same;
        {
            std::lock_guard lock(fieldsMutex_);
            busy = pullDone_ || signInRunning_ || (signInPullJob_ && signInPullJob_->active());
            same = currentUid_ && *currentUid_ == id;
        }
        if (!same || !busy) onSignIn(id);
        return;
    }
    onSignOut();
}

void SyncManager::onSignIn(const std::string& id) {
    {
        std::lock_guard lock(fieldsMutex_);
        signInRunning_ = true;
        abmeldung_.reset();
    }
    initialPullSettled_.set(false);
    signInSynced_.set(false);
    cancelAccountTasks();
    try {
        {
            TaskLock lock(syncMutex_);
            std::lock_guard fields(fieldsMutex_);
            pullDone_ = false;
            signInPrepared_ = false;
            currentUid_ = id;
        }
        stoppeBeobachter();
        {
            std::lock_guard fields(fieldsMutex_);
            lastSyncedSettings_.reset();
        }

        // A failing local database is retried with back-off until it
        // answers, so the account's observers always start in the end.
        for (std::int32_t n = 1; !claimAndFixBase(id); ++n) {
            status_.set(SyncFailed{"owner"});
            initialPullSettled_.set(true);
            clock_->sleepFor(pullBackoffMs_(n));
            initialPullSettled_.set(false);
        }
        starteAnmeldePull();
        setFlag(signInRunning_, false);
    } catch (...) {
        setFlag(signInRunning_, false);
        throw;
    }
}

bool SyncManager::claimAndFixBase(const std::string& id) {
    TaskLock lock(syncMutex_);
    std::optional<GameState> base;
    if (auto failed = failureOf([&] {
            // The previous account's choices must not reach this one. They go
            // before the claim that wipes its progress: a claim made finds this
            // account the owner, so a run cut short after it (a newer auth
            // value, a failed write, a kill) would never reset them.
            if (settings_) {
                const std::optional<std::string> owner = await(local_->syncOwner());
                if (owner && *owner != id) await(settings_->resetAccountSynced());
            }
            await(local_->claimOwner(id));
            base = await(local_->syncBase());
        })) {
        log_->failed("sign-in owner check", messageOf(failed, "owner"));
        return false;
    }
    log_->succeeded("sign-in owner check");
    setFlag(signInPrepared_, true);
    if (base) {
        std::lock_guard fields(fieldsMutex_);
        memoryBase_ = base;
        signInBase_ = base;
        return true;
    }
    // First sign-in here: what is on the device counts as known to the server.
    std::optional<GameState> snapshot;
    failureOf([&] { snapshot = await(local_->dbSnapshot()); });
    const bool stored = snapshot && !failureOf([&] { await(local_->setSyncBase(*snapshot)); });
    std::lock_guard fields(fieldsMutex_);
    memoryBase_ = stored ? snapshot : std::nullopt;
    signInBase_ = snapshot;
    return true;
}

void SyncManager::stoppeBeobachter() {
    for (auto* slot : {&signInPullJob_, &progressObserverJob_, &settingsObserverJob_}) {
        auto job = takeJob(*slot);
        if (!job) continue;
        job->cancelAndJoin();
        std::lock_guard lock(fieldsMutex_);
        if (*slot == job) slot->reset();
    }
}

}  // namespace palomir::trainer::data::sync
