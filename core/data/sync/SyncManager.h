#pragma once
// Keeps the student's progress, the account's settings and the stream of
// answers in step with the backend for whichever account is signed in: a
// sign-in pull and merge first, then a push of every local change, answers
// uploaded in batches, and a final sync before a sign-out.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/data/AppSettings.h"
#include "core/data/GameStateRepository.h"
#include "core/data/SettingsRepository.h"
#include "core/data/auth/AuthRepository.h"
#include "core/data/auth/SignOutListener.h"
#include "core/data/remote/ProgressRemote.h"
#include "core/data/sync/AnswerEvent.h"
#include "core/data/sync/AnswerQueue.h"
#include "core/data/sync/SyncLog.h"
#include "core/data/sync/SyncStatus.h"
#include "core/data/sync/Tasks.h"
#include "core/domain/GameState.h"
#include "core/util/async/StateValue.h"

namespace palomir::trainer::data::sync {

// A prepared sign-out: whether this account's local progress may go.
struct Abmeldung {
    std::string uid;
    bool lokalDarfWeg = false;
    bool operator==(const Abmeldung&) const = default;
    std::string toString() const;
};

struct SyncManagerOptions {
    // Times every wait.
    std::shared_ptr<SyncClock> clock = SyncClock::steady();
    // The file that keeps the answers not yet uploaded; empty: memory only.
    std::string answerQueueFile;
    // Failures the manager handles by itself; empty: the process's sink.
    LogSink log;
};

class SyncManager : public auth::SignOutListener {
public:
    // Wait in ms before the next sign-in pull attempt, given the attempt number.
    using PullBackoff = std::function<std::int64_t(std::int32_t)>;

    // Outcome of one push attempt.
    enum class Push {
        GEPUSHT,          // sent and recorded as the new sync base
        UNNOETIG,         // the local state equals the sync base
        ZURUECKGEHALTEN,  // nobody signed in, or the sign-in pull has not completed
        FEHLER,           // failed; the status holds the reason
    };

    // The class constants.
    static constexpr std::int64_t FLUSH_INTERVAL_MS = 10000;
    static constexpr std::chrono::milliseconds FLUSH_PAUSE = std::chrono::minutes(5);
    static constexpr std::int64_t ABMELDE_ABGLEICH_MS = 8000;
    static constexpr std::int32_t BATCH_SIZE = 20;
    static constexpr std::int32_t MAX_RETRIES = 5;
    static constexpr std::int32_t MAX_PULL_ATTEMPTS = 8;
    static constexpr std::int32_t MAX_PUSH_ATTEMPTS = 5;

    // min(1000 × 2^min(n, 6), 60000) ms.
    static std::int64_t defaultPullBackoff(std::int32_t n);
    // min(1000 × 2^n, 30000) ms: after the n-th failed push or answer batch.
    static std::int64_t retryWaitMs(std::int32_t n);

    using Options = SyncManagerOptions;

    // Without `settings` no settings are synced. The answers the queue file
    // holds are queued again for their accounts.
    SyncManager(std::shared_ptr<auth::AuthRepository> auth, std::shared_ptr<GameStateRepository> local,
                std::shared_ptr<remote::ProgressRemote> remote, std::shared_ptr<SettingsRepository> settings,
                PullBackoff pullBackoffMs = &SyncManager::defaultPullBackoff, Options options = {});
    // Stops every task and waits for them to end.
    ~SyncManager() override;
    SyncManager(const SyncManager&) = delete;
    SyncManager& operator=(const SyncManager&) = delete;

    // Launches the account-state collector and (re)launches the flush loop.
    void start();
    // Cancels every task of the manager for good; answers still queue.
    void stop();
    // Cancels every task, also those run for a caller, and waits until they
    // have ended; what they started on the worker pool may still run. For
    // teardown.
    void stopAndWait();
    // Launch the reconcile step and return at once; the background hook (also
    // run at quit) uploads the queued answers of the signed-in account too.
    void onAppForeground();
    void onAppBackground();
    // Queues one answer for the account signed in now; without one it is not
    // queued. Completes when it is queued (and written to the queue file)
    // and, when that account's queue reached BATCH_SIZE, when that upload has
    // ended. Never fails.
    async::Future<void> enqueueAnswer(AnswerEvent event);

    // SignOutListener: a final sync of at most ABMELDE_ABGLEICH_MS decides
    // whether the local progress may be wiped when the sign-out lands.
    async::Future<void> beforeSignOut(bool accountDeleted) override;
    void signOutAborted() override;

    // True once the sign-in pull has settled in time (also when it gave up).
    async::Future<bool> awaitInitialPull(std::int64_t timeoutMs);
    const async::StateValue<SyncStatus>& status() const { return status_; }
    bool initialPullPending() const { return !initialPullSettled_.value(); }
    // True from a sign-in until its pull, the account's settings step and the
    // observers that push later changes are all done (or the pull gave up).
    bool signInSyncPending() const { return !signInSynced_.value(); }

    // ---- the steps, run on the calling task's thread (tests call them) ----
    Push pushStand();
    Push pushMitWiederholung();
    void flushAnswerQueue();
    bool antwortenHochladen();
    bool letzterAbgleich();
    void abgleichen(bool vordergrund);
    void pullNeuStarten();

    // The events waiting for upload and those in a batch under way, of every
    // account; `pendingAnswers` adds their accounts.
    std::vector<AnswerEvent> queuedAnswers() const;
    std::vector<AnswerEvent> inFlightAnswers() const;
    std::vector<QueuedAnswer> pendingAnswers() const;
    std::optional<Abmeldung> preparedSignOut() const;

    // The base for a merge after an unsettled push: what the server shows
    // exactly as the push sent it joins the base; everything else keeps it.
    static domain::GameState combinedBase(const domain::GameState& base, const domain::GameState& inFlight,
                                          const domain::GameState& server);

private:
    using GameState = domain::GameState;

    void collect();
    void handleAuthState(const domain::AuthState& state);
    void onSignIn(const std::string& uid);
    void onSignOut();
    void stoppeBeobachter();
    void starteAnmeldePull();
    void signInPullTask(const std::string& uid);
    void pullUndSchreiben(const std::string& expectedUid);
    void pullGesperrt(const std::string& uid);
    bool claimAndFixBase(const std::string& uid);
    void merge(const std::optional<GameState>& server);
    void syncSettingsAtSignIn();
    void applyPulledSettings(const AppSettings& pulled);
    void startProgressObserver();
    void startSettingsObserver();
    void progressObserver();
    void settingsObserver();
    void flushLoop();
    struct Upload {
        std::deque<std::vector<AnswerEvent>> left;  // not sent, in order
        std::int32_t failures = 0;
        bool cancelled = false;
        bool signedOut = false;  // dropped: nobody is signed in any more
    };
    // Uploads `batch` of `account`, trying a failing request up to
    // `attempts` times; the caller gives back what is left.
    Upload uploadAnswers(const std::string& account, std::vector<AnswerEvent> batch, std::int32_t attempts);
    // The id of the account signed in now, if any.
    std::optional<std::string> signedInAccount() const;
    std::shared_ptr<Job> launchAsCaller(std::function<void()> body);
    void launchInto(std::shared_ptr<Job>& slot, std::function<void()> body);

    // Small accessors of the fields under fieldsMutex_.
    std::optional<std::string> uid() const;
    bool flag(const bool& f) const;
    void setFlag(bool& f, bool value);
    std::shared_ptr<Job> takeJob(std::shared_ptr<Job>& slot);
    void cancelJob(std::shared_ptr<Job>& slot);
    // The sign-in pull and both observers, without waiting for their end.
    void cancelAccountTasks();

    std::shared_ptr<auth::AuthRepository> auth_;
    std::shared_ptr<GameStateRepository> local_;
    std::shared_ptr<remote::ProgressRemote> remote_;
    std::shared_ptr<SettingsRepository> settings_;
    PullBackoff pullBackoffMs_;
    std::shared_ptr<SyncClock> clock_;
    std::shared_ptr<SyncLog> log_;

    // Serialises account changes, pulls, pushes (network included), the sync
    // bases and the wipe; never held together with queueMutex_.
    TaskMutex syncMutex_;
    async::StateValue<SyncStatus> status_{SyncIdle{}};
    async::StateValue<bool> initialPullSettled_{false};
    async::StateValue<bool> signInSynced_{false};
    async::StateValue<std::int32_t> pullRestarts_{0};

    // Guards itself (the queue mutex); never held with syncMutex_.
    AnswerQueue answers_;

    // Guards the plain fields below for memory safety only; the locks of
    // the algorithm are syncMutex_ and the answer queue's own.
    mutable std::mutex fieldsMutex_;
    std::shared_ptr<Job> flushJob_;
    std::shared_ptr<Job> progressObserverJob_;
    std::shared_ptr<Job> settingsObserverJob_;
    std::shared_ptr<Job> signInPullJob_;
    std::optional<std::string> currentUid_;
    std::optional<GameState> memoryBase_;
    std::optional<AppSettings> lastSyncedSettings_;
    std::optional<GameState> signInBase_;
    std::optional<Abmeldung> abmeldung_;
    std::optional<std::int64_t> flushPausedUntil_;
    bool pullDone_ = false;
    bool signInPrepared_ = false;
    bool signInRunning_ = false;

    // Last members: destroyed first, so no task outlives what it uses.
    JobScope callerScope_;  // work run for a caller (enqueue, sign-out); not stopped by stop()
    JobScope scope_;
};

std::string toString(SyncManager::Push p);

}  // namespace palomir::trainer::data::sync
