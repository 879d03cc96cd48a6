// The progress push: one attempt under the sync mutex, the push with
// retries, the two observers that push every later change, and the reconcile
// step of the application hooks.
#include "core/data/sync/SyncManager.h"

namespace palomir::trainer::data::sync {

using domain::GameState;

namespace {
const char* kLocalPush = "push: local database";
}  // namespace

SyncManager::Push SyncManager::pushStand() {
    TaskLock lock(syncMutex_);
    std::optional<std::string> id;
    {
        std::lock_guard fields(fieldsMutex_);
        if (!currentUid_ || !pullDone_) return Push::ZURUECKGEHALTEN;
        id = currentUid_;
    }
    auto equalsBase = [this](const GameState& s) {
        std::lock_guard fields(fieldsMutex_);
        return memoryBase_ && *memoryBase_ == s;
    };
    // A local database failure fails the attempt like a network one, so the
    // push is tried again with back-off instead of ending its task.
    auto localFailure = [this](std::exception_ptr failed) {
        const std::string message = messageOf(failed, "push: lokale Datenbank");
        log_->failed(kLocalPush, message);
        status_.set(SyncFailed{message});
        return Push::FEHLER;
    };

    GameState current;
    std::optional<GameState> inFlight;
    if (auto failed = failureOf([&] {
            current = await(local_->dbSnapshot());
            if (!equalsBase(current)) inFlight = await(local_->syncInflight());
        }))
        return localFailure(failed);
    if (equalsBase(current)) return Push::UNNOETIG;
    if (inFlight) {
        // An earlier push whose outcome was never learnt: settle it first.
        if (auto failed = failureOf([&] { pullGesperrt(*id); })) {
            status_.set(SyncFailed{messageOf(failed, "push: vorheriger Push ungeklaert")});
            return Push::FEHLER;
        }
        if (auto failed = failureOf([&] { current = await(local_->dbSnapshot()); })) return localFailure(failed);
        if (equalsBase(current)) return Push::UNNOETIG;
    }
    status_.set(SyncPushing{});
    std::optional<GameState> previous;
    {
        std::lock_guard fields(fieldsMutex_);
        previous = memoryBase_;
    }
    if (auto failed = failureOf([&] { await(local_->setSyncInflight(current)); })) return localFailure(failed);
    if (auto failed = failureOf([&] { await(remote_->pushGameState(current, previous)); })) {
        status_.set(SyncFailed{messageOf(failed, "push")});
        return Push::FEHLER;
    }
    {
        // The server has it: the base follows in one step. When storing it
        // fails, the marker left set makes the retry settle it by a pull.
        NonCancellable whole;
        if (auto failed = failureOf([&] { await(local_->setSyncBase(current)); })) return localFailure(failed);
        std::lock_guard fields(fieldsMutex_);
        memoryBase_ = current;
    }
    log_->succeeded(kLocalPush);
    status_.set(SyncIdle{});
    return Push::GEPUSHT;
}

SyncManager::Push SyncManager::pushMitWiederholung() {
    std::int32_t k = 0;
    for (;;) {
        const Push result = pushStand();
        if (result != Push::FEHLER) return result;
        ++k;
        if (k >= MAX_PUSH_ATTEMPTS) return Push::FEHLER;
        clock_->sleepFor(retryWaitMs(k));
    }
}

void SyncManager::startProgressObserver() {
    launchInto(progressObserverJob_, [this] { progressObserver(); });
}

void SyncManager::startSettingsObserver() {
    launchInto(settingsObserverJob_, [this] { settingsObserver(); });
}

void SyncManager::progressObserver() {
    // A failing source (the database could not be read) is watched again
    // after a wait; only a cancellation ends the observer.
    for (std::int32_t n = 1;; ++n) {
        auto runner = std::make_shared<LatestRunner<GameState>>();
        auto sub = local_->observe().collect([runner](const GameState& s) { runner->offer(s); },
                                             [runner](std::exception_ptr e) { runner->fail(e); });
        // The state is only a trigger: every attempt reads the progress afresh.
        const auto failed = failureOf([&] { runner->run([this](const GameState&) { pushMitWiederholung(); }); });
        sub.cancel();
        log_->failed("watching the progress", messageOf(failed, "observe"));
        clock_->sleepFor(retryWaitMs(n));
    }
}

void SyncManager::settingsObserver() {
    auto runner = std::make_shared<LatestRunner<AppSettings>>();
    auto sub = settings_->state().subscribe([runner](const AppSettings& s) { runner->offer(s); });
    runner->run([this](const AppSettings& value) {
        {
            std::lock_guard lock(fieldsMutex_);
            if (lastSyncedSettings_ && *lastSyncedSettings_ == value) return;
        }
        // Not retried: the next change sends the settings current then.
        if (failureOf([&] { await(remote_->pushSettings(value)); })) return;
        std::lock_guard lock(fieldsMutex_);
        lastSyncedSettings_ = value;
    });
}

void SyncManager::abgleichen(bool vordergrund) {
    bool done;
    {
        std::lock_guard lock(fieldsMutex_);
        if (!currentUid_ || signInRunning_) return;
        done = pullDone_;
    }
    if (!done) {
        if (vordergrund) pullNeuStarten();
        return;
    }
    pushMitWiederholung();
}

}  // namespace palomir::trainer::data::sync
