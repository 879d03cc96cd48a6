// The sign-in pull: the server's progress is pulled and merged into the
// local one, the account's settings applied or published, then the observers
// that push later changes start.
#include "core/data/sync/SyncManager.h"

#include <stdexcept>

namespace palomir::trainer::data::sync {

using domain::GameState;

void SyncManager::starteAnmeldePull() {
    std::optional<std::string> id;
    {
        std::lock_guard lock(fieldsMutex_);
        if (!currentUid_ || !signInPrepared_) return;
        id = currentUid_;
    }
    cancelJob(signInPullJob_);
    initialPullSettled_.set(false);
    signInSynced_.set(false);
    launchInto(signInPullJob_, [this, id = *id] { signInPullTask(id); });
}

void SyncManager::signInPullTask(const std::string& id) {
    std::int32_t n = 0;
    bool completed = false;
    while (n < MAX_PULL_ATTEMPTS) {
        status_.set(SyncPulling{});
        if (auto failed = failureOf([&] { pullUndSchreiben(id); })) {
            status_.set(SyncFailed{messageOf(failed, "pull")});
            ++n;
            clock_->sleepFor(pullBackoffMs_(n));
            continue;
        }
        {
            TaskLock lock(syncMutex_);
            std::lock_guard fields(fieldsMutex_);
            if (!currentUid_ || *currentUid_ != id || currentToken()->cancelled()) return;
            pullDone_ = true;
        }
        completed = true;
        break;
    }
    if (!completed) {
        status_.set(SyncFailed{"pull: aufgegeben nach " + std::to_string(n) + " Versuchen"});
        initialPullSettled_.set(true);
        signInSynced_.set(true);
        return;
    }
    status_.set(SyncIdle{});
    initialPullSettled_.set(true);
    // The progress goes first: a slow settings step must not hold it back.
    startProgressObserver();
    if (settings_) {
        syncSettingsAtSignIn();
        startSettingsObserver();
    } else {
        cancelJob(settingsObserverJob_);
    }
    signInSynced_.set(true);
}

void SyncManager::syncSettingsAtSignIn() {
    // Every failure here, a cancellation too, only skips the step: the
    // observers started next are stopped by whoever cancelled.
    try {
        const auto pulled = await(remote_->pullSettings());
        if (pulled) return applyPulledSettings(*pulled);
        const AppSettings mine = settings_->state().value();
        await(remote_->pushSettings(mine));
        std::lock_guard lock(fieldsMutex_);
        lastSyncedSettings_ = mine;
    } catch (...) {
    }
}

void SyncManager::applyPulledSettings(const AppSettings& pulled) {
    for (std::int32_t n = 1;; ++n) {
        const auto failed = failureOf([&] { await(settings_->applyRemote(pulled)); });
        if (!failed) {
            log_->succeeded("applying the account's settings");
            std::lock_guard lock(fieldsMutex_);
            lastSyncedSettings_ = pulled;
            return;
        }
        log_->failed("applying the account's settings", messageOf(failed, "settings"));
        if (n >= MAX_RETRIES) break;
        clock_->sleepFor(retryWaitMs(n));
    }
    // Not applied: the device's settings count as the server's, so they do
    // not overwrite the account's until the student changes one.
    std::lock_guard lock(fieldsMutex_);
    lastSyncedSettings_ = settings_->state().value();
}

void SyncManager::pullNeuStarten() {
    bool prepared, pulling;
    {
        std::lock_guard lock(fieldsMutex_);
        if (!currentUid_ || signInRunning_ || pullDone_) return;
        prepared = signInPrepared_;
        pulling = signInPullJob_ && signInPullJob_->active();
    }
    if (prepared) {
        if (!pulling) starteAnmeldePull();
        return;
    }
    pullRestarts_.update([](std::int32_t n) { return n + 1; });
}

void SyncManager::pullUndSchreiben(const std::string& expectedUid) {
    TaskLock lock(syncMutex_);
    auto id = uid();
    if (!id) throw std::runtime_error("pull: niemand angemeldet");
    if (*id != expectedUid) throw std::runtime_error("pull: Konto gewechselt");
    pullGesperrt(*id);
}

void SyncManager::pullGesperrt(const std::string& id) {
    auto server = await(remote_->pullGameState());
    auto now = uid();
    if (!now || *now != id) throw std::runtime_error("pull: Konto gewechselt");
    // Once the server's state is here it is applied completely.
    NonCancellable whole;
    merge(server);
}

void SyncManager::merge(const std::optional<GameState>& server) {
    if (!server) {
        // Nothing on the server: all local progress is new to it.
        GameState empty;
        await(local_->setSyncBase(empty));
        std::lock_guard lock(fieldsMutex_);
        memoryBase_ = empty;
        return;
    }
    std::optional<GameState> base;
    {
        std::lock_guard lock(fieldsMutex_);
        base = memoryBase_ ? memoryBase_ : signInBase_;
    }
    const auto inFlight = await(local_->syncInflight());
    std::optional<GameState> rebaseBase = base;
    if (inFlight) rebaseBase = base ? std::optional(combinedBase(*base, *inFlight, *server)) : std::nullopt;
    await(local_->saveFromServerAsBase(*server, rebaseBase));
    std::lock_guard lock(fieldsMutex_);
    memoryBase_ = server;
}

GameState SyncManager::combinedBase(const GameState& base, const GameState& inFlight, const GameState& server) {
    GameState c = base;
    auto pick = [](std::int32_t b, std::int32_t f, std::int32_t s) { return s == f ? f : b; };
    for (auto field : {&GameState::totalXp, &GameState::totalAnswered, &GameState::totalCorrect, &GameState::gems,
                       &GameState::todayXp, &GameState::dailyGoalXp, &GameState::freeze, &GameState::fifty,
                       &GameState::doubleXp})
        c.*field = pick(base.*field, inFlight.*field, server.*field);

    std::vector<domain::Subject> subjects = base.perSubject.keys();
    for (const auto& [s, stats] : inFlight.perSubject)
        if (!base.perSubject.contains(s)) subjects.push_back(s);
    domain::InsertionOrderedMap<domain::Subject, domain::SubjectStats> per;
    for (auto s : subjects) {
        const auto* f = inFlight.perSubject.find(s);
        const auto* sv = server.perSubject.find(s);
        const bool arrived = (!f && !sv) || (f && sv && *f == *sv);
        const auto* chosen = arrived ? f : base.perSubject.find(s);
        if (chosen) per.put(s, *chosen);
    }
    c.perSubject = per;
    // Streaks, the last day and the badges stay the base's.
    return c;
}

}  // namespace palomir::trainer::data::sync
