// The manager's frame: construction, its fields, start and stop, the
// application hooks and the waits offered to callers. The sign-in, the pull,
// the push, the answer queue and the sign-out each have a file of their own.
#include "core/data/sync/SyncManager.h"

#include <algorithm>

#include "core/util/TextForm.h"

namespace palomir::trainer::data::sync {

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
    // Reached only by a value outside the enum; without a default case, compilers can warn about
    // an enumerator that is not handled.
    return "FEHLER";
}

// signInPullTask raises n before asking, so its first wait is n = 1, 2000 ms. n = 5 gives 32000,
// and n = 6 gives 64000, cut to 60000. The clamp also keeps a negative n from making the shift
// undefined.
std::int64_t SyncManager::defaultPullBackoff(std::int32_t n) {
    const std::int32_t e = std::clamp(n, 0, 6);
    return std::min<std::int64_t>(1000LL << e, 60000);
}

// n = 1 waits 2000 ms, n = 4 waits 16000, and from n = 5 (32000) the cap of 30000 holds. The clamp
// to 15 only keeps the shift in range.
std::int64_t SyncManager::retryWaitMs(std::int32_t n) {
    const std::int32_t e = std::clamp(n, 0, 15);
    return std::min<std::int64_t>(1000LL << e, 30000);
}

namespace {
// A null file is the memory-only case of the options.
std::shared_ptr<AnswerQueueFile> queueFileAt(const std::string& path) {
    return path.empty() ? nullptr : std::make_shared<AnswerQueueFile>(path);
}
}  // namespace

// An empty back-off function or a null clock is replaced here, so the steps can use both without a
// check. log_ must stay declared before answers_, whose constructor receives it: members are
// initialised in the order of their declaration.
SyncManager::SyncManager(std::shared_ptr<auth::AuthRepository> auth, std::shared_ptr<GameStateRepository> local,
                         std::shared_ptr<remote::ProgressRemote> remote, std::shared_ptr<SettingsRepository> settings,
                         PullBackoff pullBackoffMs, Options options)
    : auth_(std::move(auth)), local_(std::move(local)), remote_(std::move(remote)), settings_(std::move(settings)),
      pullBackoffMs_(pullBackoffMs ? std::move(pullBackoffMs) : PullBackoff(&SyncManager::defaultPullBackoff)),
      clock_(options.clock ? std::move(options.clock) : SyncClock::steady()),
      log_(std::make_shared<SyncLog>(std::move(options.log))),
      answers_(queueFileAt(options.answerQueueFile), log_) {}

SyncManager::~SyncManager() { stopAndWait(); }

void SyncManager::stopAndWait() {
    // Both scopes are cancelled before either is joined, so the tasks of both wind down together.
    // The tasks use this object, so the destructor has to wait here before any field goes.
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

// Takes the field by reference so that it is read under the lock; by value, the caller would read
// it unlocked. The mutex is not recursive, so a caller must not hold it already.
bool SyncManager::flag(const bool& f) const {
    std::lock_guard lock(fieldsMutex_);
    return f;
}

void SyncManager::setFlag(bool& f, bool value) {
    std::lock_guard lock(fieldsMutex_);
    f = value;
}

// Copies the pointer and leaves the slot filled; null if no job was launched into it yet.
std::shared_ptr<Job> SyncManager::takeJob(std::shared_ptr<Job>& slot) {
    std::lock_guard lock(fieldsMutex_);
    return slot;
}

void SyncManager::cancelJob(std::shared_ptr<Job>& slot) {
    // takeJob has released the lock by now, so whatever the cancelling sets off may take
    // fieldsMutex_ itself.
    if (auto job = takeJob(slot)) job->cancel();
}

void SyncManager::cancelAccountTasks() {
    cancelJob(signInPullJob_);
    cancelJob(progressObserverJob_);
    cancelJob(settingsObserverJob_);
}

// The old job is cancelled but not awaited, so its body may still be ending while the new one
// begins. The slot is filled after the launch, so a body may run before its own job stands there.
void SyncManager::launchInto(std::shared_ptr<Job>& slot, std::function<void()> body) {
    cancelJob(slot);
    auto job = scope_.launch(std::move(body));
    std::lock_guard lock(fieldsMutex_);
    slot = job;
}

// Asks the auth state directly, while uid() gives the account the manager has taken on. The two
// can differ during a change of account, which is why uploadAnswers compares both.
std::optional<std::string> SyncManager::signedInAccount() const {
    const auto state = auth_->state().value();
    if (const auto* signedIn = std::get_if<domain::Authenticated>(&state)) return signedIn->profile.id;
    return std::nullopt;
}

std::shared_ptr<Job> SyncManager::launchAsCaller(std::function<void()> body) {
    return callerScope_.launch(std::move(body));
}

namespace {
std::vector<AnswerEvent> eventsOf(const std::vector<QueuedAnswer>& answers) {
    std::vector<AnswerEvent> out;
    for (const auto& a : answers) out.push_back(a.event);
    return out;
}
}  // namespace

std::vector<AnswerEvent> SyncManager::queuedAnswers() const { return eventsOf(answers_.waiting()); }

std::vector<AnswerEvent> SyncManager::inFlightAnswers() const { return eventsOf(answers_.flying()); }

std::vector<QueuedAnswer> SyncManager::pendingAnswers() const {
    // Answers under way come first, as they were taken from the queue ahead of those still
    // waiting.
    auto all = answers_.flying();
    auto waiting = answers_.waiting();
    all.insert(all.end(), waiting.begin(), waiting.end());
    return all;
}

std::optional<Abmeldung> SyncManager::preparedSignOut() const {
    std::lock_guard lock(fieldsMutex_);
    return abmeldung_;
}

// ---- start, stop, hooks -------------------------------------------------------

void SyncManager::start() {
    // Kept in no slot, so cancelJob cannot reach it; cancelling scope_ does. The flush loop has a
    // slot, and a repeated start replaces it.
    scope_.launch([this] { collect(); });
    launchInto(flushJob_, [this] { flushLoop(); });
}

// Does not wait, and leaves callerScope_ alone, so an upload begun by enqueueAnswer for a full
// batch can still finish.
void SyncManager::stop() { scope_.cancel(); }

void SyncManager::onAppForeground() {
    scope_.launch([this] { abgleichen(true); });
}

void SyncManager::onAppBackground() {
    scope_.launch([this] { abgleichen(false); });
    // Also run at quit: what gets through in the grace is sent, the rest
    // waits in the queue file for the next start.
    scope_.launch([this] { flushAnswerQueue(); });
}

async::Future<bool> SyncManager::awaitInitialPull(std::int64_t timeoutMs) {
    if (initialPullSettled_.value()) return async::readyFuture(true);
    return runForCaller<bool>(
        callerScope_,
        [this, timeoutMs] {
            // Made from the running task's token and also cancelled by the subscription below, so
            // the pull settling cuts the wait short.
            auto timer = CancelToken::make(currentToken());
            auto sub = initialPullSettled_.subscribe([timer](const bool& settled) {
                if (settled) timer->cancel();
            });
            sleepUntilCancelled(*clock_, timer, timeoutMs);
            // The value is read afresh because the end of the sleep does not say why it ended.
            // With a timeout of 8000 ms, a pull settling after 3000 gives true then; one still
            // open at 8000 gives false.
            return initialPullSettled_.value();
        },
        [this] { return initialPullSettled_.value(); });
}

}  // namespace palomir::trainer::data::sync
