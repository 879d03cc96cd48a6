#include "core/data/sync/SyncManager.h"

#include <algorithm>
#include <stdexcept>

#include "core/util/TextForm.h"

namespace palomir::trainer::data::sync {

using domain::GameState;

std::string Abmeldung::toString() const {
    return textform::Fields("Abmeldung").add("uid", uid).add("lokalDarfWeg", lokalDarfWeg).str();
}

std::string toString(SyncManager::Push p) {
    switch (p) {
        case SyncManager::Push::GEPUSHT: return "GEPUSHT";
        case SyncManager::Push::UNNOETIG: return "UNNOETIG";
        case SyncManager::Push::ZURUECKGEHALTEN: return "ZURUECKGEHALTEN";
        case SyncManager::Push::FEHLER: return "FEHLER";
    }
    return "FEHLER";
}

std::int64_t SyncManager::defaultPullBackoff(std::int32_t n) {
    const std::int32_t e = std::clamp(n, 0, 6);
    return std::min<std::int64_t>(1000LL << e, 60000);
}

std::int64_t SyncManager::retryWaitMs(std::int32_t n) {
    const std::int32_t e = std::clamp(n, 0, 15);
    return std::min<std::int64_t>(1000LL << e, 30000);
}

SyncManager::SyncManager(std::shared_ptr<auth::AuthRepository> auth, std::shared_ptr<GameStateRepository> local,
                         std::shared_ptr<remote::ProgressRemote> remote, std::shared_ptr<SettingsRepository> settings,
                         PullBackoff pullBackoffMs, std::shared_ptr<SyncClock> clock)
    : auth_(std::move(auth)), local_(std::move(local)), remote_(std::move(remote)), settings_(std::move(settings)),
      pullBackoffMs_(pullBackoffMs ? std::move(pullBackoffMs) : PullBackoff(&SyncManager::defaultPullBackoff)),
      clock_(clock ? std::move(clock) : SyncClock::steady()) {}

SyncManager::~SyncManager() { stopAndWait(); }

void SyncManager::stopAndWait() {
    scope_.cancel();
    callerScope_.cancel();
    scope_.joinAll();
    callerScope_.joinAll();
}

// ---- fields -----------------------------------------------------------------

std::optional<std::string> SyncManager::uid() const {
    std::lock_guard lock(fieldsMutex_);
    return currentUid_;
}

bool SyncManager::flag(const bool& f) const {
    std::lock_guard lock(fieldsMutex_);
    return f;
}

void SyncManager::setFlag(bool& f, bool value) {
    std::lock_guard lock(fieldsMutex_);
    f = value;
}

std::shared_ptr<Job> SyncManager::takeJob(std::shared_ptr<Job>& slot) {
    std::lock_guard lock(fieldsMutex_);
    return slot;
}

void SyncManager::cancelJob(std::shared_ptr<Job>& slot) {
    if (auto job = takeJob(slot)) job->cancel();
}

bool SyncManager::signedIn() const {
    return std::holds_alternative<domain::Authenticated>(auth_->state().value());
}

std::shared_ptr<Job> SyncManager::launchAsCaller(std::function<void()> body) {
    return callerScope_.launch(std::move(body));
}

std::vector<AnswerEvent> SyncManager::queuedAnswers() const {
    std::lock_guard lock(queueMutex_);
    return {answerQueue_.begin(), answerQueue_.end()};
}

std::vector<AnswerEvent> SyncManager::inFlightAnswers() const {
    std::lock_guard lock(queueMutex_);
    return inFlightAnswers_;
}

std::optional<Abmeldung> SyncManager::preparedSignOut() const {
    std::lock_guard lock(fieldsMutex_);
    return abmeldung_;
}

// ---- start, collector, sign-in ----------------------------------------------------

void SyncManager::start() {
    scope_.launch([this] { collect(); });
    cancelJob(flushJob_);
    auto job = scope_.launch([this] { flushLoop(); });
    std::lock_guard lock(fieldsMutex_);
    flushJob_ = job;
}

void SyncManager::stop() { scope_.cancel(); }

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
    cancelJob(signInPullJob_);
    cancelJob(progressObserverJob_);
    cancelJob(settingsObserverJob_);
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

        bool failed = false, wiped = false;
        {
            TaskLock lock(syncMutex_);
            std::optional<GameState> base;
            try {
                wiped = await(local_->claimOwner(id));
                base = await(local_->syncBase());
            } catch (const Cancelled&) {
                throw;
            } catch (...) {
                failed = true;
            }
            if (!failed) {
                setFlag(signInPrepared_, true);
                if (base) {
                    std::lock_guard fields(fieldsMutex_);
                    memoryBase_ = base;
                    signInBase_ = base;
                } else {
                    // First sign-in here: what is on the device counts as known to the server.
                    std::optional<GameState> snapshot;
                    try {
                        snapshot = await(local_->dbSnapshot());
                    } catch (const Cancelled&) {
                        throw;
                    } catch (...) {
                    }
                    bool stored = false;
                    if (snapshot) {
                        try {
                            await(local_->setSyncBase(*snapshot));
                            stored = true;
                        } catch (const Cancelled&) {
                            throw;
                        } catch (...) {
                        }
                    }
                    std::lock_guard fields(fieldsMutex_);
                    memoryBase_ = stored ? snapshot : std::nullopt;
                    signInBase_ = snapshot;
                }
            }
        }
        if (failed) {
            status_.set(SyncFailed{"owner"});
            initialPullSettled_.set(true);
            setFlag(signInRunning_, false);
            return;
        }
        if (wiped && settings_) {
            // The previous account's choices must not reach this one.
            try {
                await(settings_->resetAccountSynced());
            } catch (const Cancelled&) {
                throw;
            } catch (...) {
            }
        }
        starteAnmeldePull();
        setFlag(signInRunning_, false);
    } catch (...) {
        setFlag(signInRunning_, false);
        throw;
    }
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

// ---- sign-in pull and merge -------------------------------------------------------------

void SyncManager::starteAnmeldePull() {
    std::optional<std::string> id;
    {
        std::lock_guard lock(fieldsMutex_);
        if (!currentUid_ || !signInPrepared_) return;
        id = currentUid_;
    }
    cancelJob(signInPullJob_);
    initialPullSettled_.set(false);
    auto job = scope_.launch([this, id = *id] { signInPullTask(id); });
    std::lock_guard lock(fieldsMutex_);
    signInPullJob_ = job;
}

void SyncManager::signInPullTask(const std::string& id) {
    std::int32_t n = 0;
    bool completed = false;
    while (n < MAX_PULL_ATTEMPTS) {
        status_.set(SyncPulling{});
        try {
            pullUndSchreiben(id);
        } catch (const Cancelled&) {
            throw;
        } catch (...) {
            status_.set(SyncFailed{messageOf(std::current_exception(), "pull")});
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
        return;
    }
    status_.set(SyncIdle{});
    initialPullSettled_.set(true);
    if (settings_) syncSettingsAtSignIn();
    startObservers();
}

void SyncManager::syncSettingsAtSignIn() {
    std::optional<AppSettings> pulled;
    try {
        pulled = await(remote_->pullSettings());
    } catch (...) {
        // Also a cancellation: the observers started next are stopped by whoever cancelled.
        return;
    }
    if (pulled) {
        // A failure to apply them locally ends the task before the observers start.
        await(settings_->applyRemote(*pulled));
        std::lock_guard lock(fieldsMutex_);
        lastSyncedSettings_ = pulled;
        return;
    }
    const AppSettings mine = settings_->state().value();
    try {
        await(remote_->pushSettings(mine));
        std::lock_guard lock(fieldsMutex_);
        lastSyncedSettings_ = mine;
    } catch (...) {
    }
}

void SyncManager::startObservers() {
    cancelJob(progressObserverJob_);
    auto progress = scope_.launch([this] { progressObserver(); });
    {
        std::lock_guard lock(fieldsMutex_);
        progressObserverJob_ = progress;
    }
    cancelJob(settingsObserverJob_);
    if (!settings_) return;
    auto settings = scope_.launch([this] { settingsObserver(); });
    std::lock_guard lock(fieldsMutex_);
    settingsObserverJob_ = settings;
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
    c.totalXp = pick(base.totalXp, inFlight.totalXp, server.totalXp);
    c.totalAnswered = pick(base.totalAnswered, inFlight.totalAnswered, server.totalAnswered);
    c.totalCorrect = pick(base.totalCorrect, inFlight.totalCorrect, server.totalCorrect);
    c.gems = pick(base.gems, inFlight.gems, server.gems);
    c.todayXp = pick(base.todayXp, inFlight.todayXp, server.todayXp);
    c.dailyGoalXp = pick(base.dailyGoalXp, inFlight.dailyGoalXp, server.dailyGoalXp);
    c.freeze = pick(base.freeze, inFlight.freeze, server.freeze);
    c.fifty = pick(base.fifty, inFlight.fifty, server.fifty);
    c.doubleXp = pick(base.doubleXp, inFlight.doubleXp, server.doubleXp);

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

// ---- push ---------------------------------------------------------------------------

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
    GameState current = await(local_->dbSnapshot());
    if (equalsBase(current)) return Push::UNNOETIG;
    if (await(local_->syncInflight())) {
        // An earlier push whose outcome was never learnt: settle it first.
        try {
            pullGesperrt(*id);
        } catch (const Cancelled&) {
            throw;
        } catch (...) {
            status_.set(SyncFailed{messageOf(std::current_exception(), "push: vorheriger Push ungeklaert")});
            return Push::FEHLER;
        }
        current = await(local_->dbSnapshot());
        if (equalsBase(current)) return Push::UNNOETIG;
    }
    status_.set(SyncPushing{});
    std::optional<GameState> previous;
    {
        std::lock_guard fields(fieldsMutex_);
        previous = memoryBase_;
    }
    try {
        await(local_->setSyncInflight(current));
        await(remote_->pushGameState(current, previous));
    } catch (const Cancelled&) {
        throw;
    } catch (...) {
        status_.set(SyncFailed{messageOf(std::current_exception(), "push")});
        return Push::FEHLER;
    }
    {
        NonCancellable whole;
        await(local_->setSyncBase(current));
        std::lock_guard fields(fieldsMutex_);
        memoryBase_ = current;
    }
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

void SyncManager::progressObserver() {
    auto runner = std::make_shared<LatestRunner<GameState>>();
    auto sub = local_->observe().collect([runner](const GameState& s) { runner->offer(s); },
                                         [runner](std::exception_ptr e) { runner->fail(e); });
    // The state is only a trigger: every attempt reads the progress afresh.
    runner->run([this](const GameState&) { pushMitWiederholung(); });
}

void SyncManager::settingsObserver() {
    auto runner = std::make_shared<LatestRunner<AppSettings>>();
    auto sub = settings_->state().subscribe([runner](const AppSettings& s) { runner->offer(s); });
    runner->run([this](const AppSettings& value) {
        {
            std::lock_guard lock(fieldsMutex_);
            if (lastSyncedSettings_ && *lastSyncedSettings_ == value) return;
        }
        try {
            await(remote_->pushSettings(value));
        } catch (const Cancelled&) {
            throw;
        } catch (...) {
            // Not retried: the next change sends the settings current then.
            return;
        }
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

void SyncManager::onAppForeground() {
    scope_.launch([this] { abgleichen(true); });
}

void SyncManager::onAppBackground() {
    scope_.launch([this] { abgleichen(false); });
}

// ---- answer queue -----------------------------------------------------------------------

async::Future<void> SyncManager::enqueueAnswer(AnswerEvent event) {
    if (!flag(pullDone_)) pullNeuStarten();
    std::size_t size;
    {
        std::lock_guard lock(queueMutex_);
        answerQueue_.push_back(std::move(event));
        size = answerQueue_.size();
    }
    if (size < static_cast<std::size_t>(BATCH_SIZE)) return async::readyFuture();
    async::Promise<void> promise;
    auto future = promise.future();
    auto job = launchAsCaller([this, promise]() mutable {
        try {
            flushAnswerQueue();
        } catch (...) {
        }
        promise.setValue();
    });
    // A manager being torn down runs nothing more.
    if (!job->active()) promise.setValue();
    return future;
}

void SyncManager::flushAnswerQueue() {
    {
        std::lock_guard lock(fieldsMutex_);
        if (flushPausedUntil_ && clock_->nowMs() < *flushPausedUntil_) return;
        flushPausedUntil_.reset();
    }
    std::vector<AnswerEvent> batch;
    {
        std::lock_guard lock(queueMutex_);
        if (!answerQueue_.empty() && signedIn()) {
            batch.assign(answerQueue_.begin(), answerQueue_.end());
            answerQueue_.clear();
            inFlightAnswers_.insert(inFlightAnswers_.end(), batch.begin(), batch.end());
        }
    }
    if (batch.empty()) return;

    auto removeFromInFlight = [this, &batch] {
        for (const auto& e : batch) {
            auto it = std::find(inFlightAnswers_.begin(), inFlightAnswers_.end(), e);
            if (it != inFlightAnswers_.end()) inFlightAnswers_.erase(it);
        }
    };
    const auto owner = uid();
    std::int32_t attempts = 0;
    bool uploaded = false, cancelled = false;
    while (attempts < MAX_RETRIES && !uploaded) {
        if (uid() != owner || !signedIn()) {
            // One account's answers never go out under another.
            std::lock_guard lock(queueMutex_);
            removeFromInFlight();
            return;
        }
        try {
            await(remote_->pushAnswerBatch(batch));
            uploaded = true;
        } catch (const Cancelled&) {
            cancelled = true;
            break;
        } catch (...) {
            ++attempts;
            status_.set(SyncFailed{"answer-batch attempt " + std::to_string(attempts) + ": " +
                                   messageOf(std::current_exception(), "null")});
            try {
                clock_->sleepFor(retryWaitMs(attempts));
            } catch (const Cancelled&) {
                cancelled = true;
                break;
            }
        }
    }
    {
        std::lock_guard lock(queueMutex_);
        removeFromInFlight();
        if (!uploaded) answerQueue_.insert(answerQueue_.begin(), batch.begin(), batch.end());
    }
    if (!uploaded && attempts >= MAX_RETRIES) {
        std::lock_guard lock(fieldsMutex_);
        flushPausedUntil_ = clock_->nowMs() + FLUSH_PAUSE.count();
    }
    if (cancelled) throw Cancelled();
    if (uploaded) status_.set(SyncIdle{});
}

void SyncManager::flushLoop() {
    for (;;) {
        clock_->sleepFor(FLUSH_INTERVAL_MS);
        checkCancelled();
        flushAnswerQueue();
    }
}

bool SyncManager::antwortenHochladen() {
    std::vector<AnswerEvent> pending, batch;
    {
        std::lock_guard lock(queueMutex_);
        pending.assign(answerQueue_.begin(), answerQueue_.end());
        answerQueue_.clear();
        batch = inFlightAnswers_;
    }
    if (pending.empty() && batch.empty()) return true;
    batch.insert(batch.end(), pending.begin(), pending.end());
    try {
        await(remote_->pushAnswerBatch(batch));
        return true;
    } catch (...) {
        const bool wasCancelled = [] {
            try {
                throw;
            } catch (const Cancelled&) {
                return true;
            } catch (...) {
                return false;
            }
        }();
        if (!pending.empty()) {
            std::lock_guard lock(queueMutex_);
            answerQueue_.insert(answerQueue_.begin(), pending.begin(), pending.end());
        }
        if (wasCancelled) throw;
        return false;
    }
}

// ---- sign-out -----------------------------------------------------------------------------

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
    async::Promise<void> promise;
    auto future = promise.future();
    auto job = launchAsCaller([this, promise, id = *id]() mutable {
        promise.fulfil([&] {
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
                    const bool ok = letzterAbgleich();
                    std::lock_guard lock(result->mutex);
                    result->value = ok;
                } catch (const Cancelled&) {
                } catch (...) {
                    std::lock_guard lock(result->mutex);
                    result->error = std::current_exception();
                }
                timer->cancel();
            });
            try {
                TokenScope scope(timer);
                clock_->sleepFor(ABMELDE_ABGLEICH_MS);
            } catch (const Cancelled&) {
            }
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
        });
    });
    if (!job->active() && !future.ready()) promise.setValue();
    return future;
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
    cancelJob(signInPullJob_);
    cancelJob(progressObserverJob_);
    cancelJob(settingsObserverJob_);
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
    {
        std::lock_guard lock(queueMutex_);
        answerQueue_.clear();
        inFlightAnswers_.clear();
    }
    if (!old) return;
    if (!prepared || prepared->uid != *old || !prepared->lokalDarfWeg) return;
    {
        TaskLock lock(syncMutex_);
        try {
            await(local_->wipeUserData());
        } catch (const Cancelled&) {
            throw;
        } catch (...) {
        }
    }
    if (settings_) {
        try {
            await(settings_->resetAccountSynced());
        } catch (const Cancelled&) {
            throw;
        } catch (...) {
        }
    }
}

// ---- waiting ---------------------------------------------------------------------------------

async::Future<bool> SyncManager::awaitInitialPull(std::int64_t timeoutMs) {
    if (initialPullSettled_.value()) return async::readyFuture(true);
    async::Promise<bool> promise;
    auto future = promise.future();
    auto job = launchAsCaller([this, promise, timeoutMs]() mutable {
        auto timer = CancelToken::make(currentToken());
        auto sub = initialPullSettled_.subscribe([timer](const bool& settled) {
            if (settled) timer->cancel();
        });
        try {
            TokenScope scope(timer);
            clock_->sleepFor(timeoutMs);
        } catch (const Cancelled&) {
        }
        promise.setValue(initialPullSettled_.value());
    });
    if (!job->active() && !future.ready()) promise.setValue(initialPullSettled_.value());
    return future;
}

}  // namespace palomir::trainer::data::sync
