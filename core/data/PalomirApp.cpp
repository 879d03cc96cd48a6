#include "core/data/PalomirApp.h"

#include "core/data/auth/AuthClient.h"

#include "core/util/Log.h"

#include <chrono>

#include "core/data/JsonModule.h"
#include "core/domain/Account.h"
#include "core/i18n/UiStrings.h"
#include "core/util/Random.h"

namespace palomir::trainer {

using data::auth::GuestAccountResult;
using data::auth::SessionStatus;
namespace guest = data::auth::guest;

namespace {

bool isBlank(const std::optional<std::string>& s) {
    return !s || s->find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// Completes `promise` with the failure `fn` throws; for callbacks.
template <class T, class F>
void guarded(async::Promise<T>& promise, F&& fn) {
    try {
        fn();
    } catch (...) {
        promise.setError(std::current_exception());
    }
}

}  // namespace

BackendFactories BackendFactories::defaults() {
    BackendFactories f;
    f.client = [](const data::auth::SupabaseConfig& c) { return data::auth::buildSupabaseClient(c); };
    f.authRepository = [](Client c) { return std::make_shared<data::auth::SupabaseAuthRepository>(std::move(c)); };
    f.remoteProgressRepository = [](Client c) {
        return std::make_shared<data::remote::RemoteProgressRepository>(std::move(c));
    };
    f.communityRepository = [](Client c) {
        return std::make_shared<data::community::CommunityRepository>(std::move(c));
    };
    f.guestAccountManager = [](Client c, std::shared_ptr<data::auth::GuestCredentialStore> store,
                               data::auth::GuestAccountManager::OwnerQuery owner) {
        return std::make_shared<data::auth::GuestAccountManager>(std::move(c), std::move(store), std::move(owner));
    };
    return f;
}

std::optional<std::string> anzeigeNameFor(const std::optional<data::community::MyProfile>& profile,
                                          const domain::AuthState& auth, const data::AppSettings& settings) {
    if (profile && !isBlank(profile->username)) return profile->username;
    const auto* signedIn = std::get_if<domain::Authenticated>(&auth);
    if (!signedIn) return std::nullopt;
    const domain::UserProfile& user = signedIn->profile;
    if (!isBlank(user.displayName) && !domain::isAnonymousAccountEmail(user.displayName)) return user.displayName;
    if (domain::isAnonymousAccountEmail(user.email))
        return std::string(i18n::UiStrings::get(settings.displayLanguage, "account.guest"));
    if (!user.email) return std::nullopt;
    std::string local = user.email->substr(0, user.email->find('@'));
    if (isBlank(local)) return std::nullopt;
    return local;
}

async::Future<GuestAccountResult> communityKontoSicherstellen(
    std::shared_ptr<data::auth::SupabaseClient> client, std::shared_ptr<data::auth::GuestAccountManager> manager,
    std::shared_ptr<data::community::CommunityRepository> community, HasPilotName hasPilotName,
    RefreshProfile refreshProfile) {
    if (!client) return async::readyFuture(GuestAccountResult{guest::Failed{"guest_accounts_unavailable"}});

    async::Promise<GuestAccountResult> promise;
    auto future = promise.future();

    // After the guest step: the pilot name for a guest, then the reload. Their
    // failures never change the result.
    auto finish = [client, community, hasPilotName, refreshProfile](async::Promise<GuestAccountResult> promise,
                                                                    GuestAccountResult result) mutable {
        guarded(promise, [&] {
            if (!data::auth::isSignedIn(result)) return promise.setValue(result);
            auto user = client->currentUser();
            if (!user) return promise.setValue(result);
            if (!domain::isAnonymousAccountEmail(user->email)) return promise.setValue(result);
            if (hasPilotName && hasPilotName(user->id)) return promise.setValue(result);

            auto reload = [refreshProfile, promise, result]() mutable {
                async::Future<void> refreshed;
                try {
                    if (refreshProfile) refreshed = refreshProfile();
                } catch (...) {
                }
                if (!refreshed.valid()) return promise.setValue(result);
                refreshed.onComplete([promise, result](const async::Outcome<void>&) mutable { promise.setValue(result); });
            };
            async::Future<std::optional<std::string>> named;
            try {
                if (community) named = community->ensureMyPilotName();
            } catch (...) {
            }
            if (!named.valid()) return reload();
            named.onComplete([reload](const async::Outcome<std::optional<std::string>>&) mutable { reload(); });
        });
    };

    data::auth::sitzungGeladen(client, 5000).onComplete(
        [promise, manager, finish](const async::Outcome<SessionStatus>& waited) mutable {
            guarded(promise, [&] {
                const SessionStatus status = waited.value();
                // A stored session that could not be refreshed is still the user's account.
                if (status == SessionStatus::RefreshFailed) return promise.setValue(guest::AlreadySignedIn{});
                if (!manager) {
                    GuestAccountResult r = status == SessionStatus::Authenticated
                                               ? GuestAccountResult{guest::AlreadySignedIn{}}
                                               : GuestAccountResult{guest::Failed{"guest_accounts_unavailable"}};
                    return finish(promise, r);
                }
                manager->ensureAccountFor(data::auth::AnlageZweck::COMMUNITY)
                    .onComplete([promise, finish](const async::Outcome<GuestAccountResult>& got) mutable {
                        guarded(promise, [&] { finish(promise, got.value()); });
                    });
            });
        });
    return future;
}

PalomirApp::PalomirApp(const data::DriverFactory& driverFactory,
                       std::shared_ptr<data::QuestionSeedSource> seedSource,
                       std::optional<data::auth::SupabaseConfig> supabaseConfig, std::string platform,
                       std::string deviceName, std::optional<std::string> deviceLanguage,
                       std::shared_ptr<analytics::AnalyticsPort> analytics, Options options)
    : clock_(options.clock ? std::move(options.clock) : Clock::system()), backend_(std::move(options.backend)),
      teardownWait_(options.teardownWait) {
    // 1-3. The port, the driver and the database. The file is opened here so
    // that a broken, foreign or newer file fails before any job starts.
    analytics_ = analytics ? std::move(analytics) : analytics::NoopAnalytics::shared();
    driver_ = driverFactory.createDriver();
    database_ = db::PalomirDatabase::invoke(driver_);
    driver_->open();

    // 4-6.
    questionRepository_ = std::make_shared<data::QuestionRepository>(database_, data::JsonModule::json());
    gameStateRepository_ = std::make_shared<data::GameStateRepository>(database_, clock_);
    statsRepository_ = std::make_shared<data::StatsRepository>(database_, driver_, clock_);
    statsRepository_->ensureIndex();

    // 7-17. One light-row reader serves the round start and the radio areas.
    auto random = RandomSource::defaultSource();
    keyReader_ = std::make_shared<usecase::QuestionKeyReader>(database_, questionRepository_);
    // A catalogue written later (a sign-in's fetch, a sign-out's removal)
    // gets its keys read in the same job, so the next round start finds
    // them instead of reading every row itself.
    questionRepository_->setChangedListener([keys = std::weak_ptr(keyReader_), stop = stopping_] {
        auto reader = keys.lock();
        if (!reader) return;
        try {
            reader->warm(*stop);
        } catch (const std::exception& e) {
            log::line(std::string("[PalomirApp] question keys not read again: ") + e.what());
        }
    });
    loadQuestions_ = std::make_shared<usecase::LoadQuestionsUseCase>(questionRepository_, std::move(seedSource));
    startRound_ =
        std::make_shared<usecase::StartRoundUseCase>(questionRepository_, gameStateRepository_, random, keyReader_);
    radioAreas_ = std::make_shared<usecase::RadioAreasUseCase>(questionRepository_, keyReader_);
    answerQuestion_ = std::make_shared<domain::AnswerQuestionUseCase>();
    advanceRound_ = std::make_shared<domain::AdvanceRoundUseCase>();
    endRound_ = std::make_shared<usecase::EndRoundUseCase>(gameStateRepository_, domain::CheckBadgesUseCase{},
                                                           domain::TouchDailyStreakUseCase{});
    touchDailyStreak_ = std::make_shared<domain::TouchDailyStreakUseCase>();
    checkBadges_ = std::make_shared<domain::CheckBadgesUseCase>();
    usePowerUp_ = std::make_shared<usecase::UsePowerUpUseCase>(gameStateRepository_, random);
    buyPowerUp_ = std::make_shared<usecase::BuyPowerUpUseCase>(gameStateRepository_);
    buyTheme_ = std::make_shared<usecase::BuyThemeUseCase>(gameStateRepository_);

    // 18-21. Backend only with a configuration that names one.
    if (supabaseConfig && !supabaseConfig->isEmpty()) {
        // A configuration that cannot be used is a bad setting, not a failed start.
        try {
            client_ = backend_.client(*supabaseConfig);
        } catch (const std::exception& e) {
            log::line(std::string("[PalomirApp] backend configuration not used, starting offline: ") + e.what());
        }
        if (client_) {
            authRepository_ = backend_.authRepository(client_);
            remoteProgressRepository_ = backend_.remoteProgressRepository(client_);
            communityRepository_ = backend_.communityRepository(client_);
        }
    }
    // 22.
    profilFeed_ = std::make_shared<data::community::ProfilFeedUseCase>(communityRepository_, questionRepository_);

    // 23-24. The prune may touch many rows: it runs in the background.
    scope_ = std::make_unique<async::TaskScope>();
    scope_->launch([stats = statsRepository_] { stats->pruneNow(HISTORY_KEEP_DAYS); });

    // 25.
    settingsRepository_ = std::make_shared<data::SettingsRepository>(
        database_, std::string(i18n::UiStrings::deviceDefault(deviceLanguage ? std::optional<std::string_view>(
                                                                                   *deviceLanguage)
                                                                             : std::nullopt)));

    // 26-28.
    published_ = std::make_shared<Published>();
    const auto stored = database_->palomirDatabaseQueries().settingByKey(KEY_ANALYTICS_CONSENT).executeAsOneOrNull();
    const bool consent = stored && *stored == "true";
    published_->consent.set(consent);
    startDisplayName();

    // 29. The sign-in watcher.
    if (authRepository_) {
        auto auth = authRepository_;
        auto community = communityRepository_;
        std::weak_ptr<Published> weak = published_;
        scope_->launch([this, auth, community, weak] {
            keep(auth->state().subscribe([community, weak](const domain::AuthState& s) {
                if (std::holds_alternative<domain::Authenticated>(s)) {
                    refreshProfileInto(community, weak);
                } else if (auto p = weak.lock()) {
                    p->profile.set(std::nullopt);
                }
            }));
        });
    }

    // 30.
    analytics_->setCollectionEnabled(consent);

    // 31-33.
    if (client_) {
        catalogInfoRepository_ = std::make_shared<data::CatalogInfoRepository>(client_);
        fetchRemoteQuestions_ =
            std::make_shared<usecase::FetchRemoteQuestionsUseCase>(client_, questionRepository_, settingsRepository_);
    }
    // The full catalogue comes with an account: fetch it once per sign-in (a
    // profile change of the same account is no new sign-in). A failed fetch
    // keeps the stored catalogue; the next sign-in tries again.
    if (fetchRemoteQuestions_ && authRepository_) {
        auto fetch = fetchRemoteQuestions_;
        auto auth = authRepository_;
        scope_->launch([this, fetch, auth] {
            struct Seen {
                std::mutex mutex;
                std::optional<std::string> user;
            };
            auto seen = std::make_shared<Seen>();
            keep(auth->state().subscribe([fetch, seen](const domain::AuthState& s) {
                std::optional<std::string> user;
                if (const auto* a = std::get_if<domain::Authenticated>(&s)) user = a->profile.id;
                {
                    std::lock_guard lock(seen->mutex);
                    if (user == seen->user) return;
                    seen->user = user;
                }
                if (user) (void)fetch->invoke();
            }));
        });
    }
    if (authRepository_ && remoteProgressRepository_) {
        data::sync::SyncManager::Options syncOptions;
        syncOptions.answerQueueFile = driverFactory.folder() + "/" + data::sync::AnswerQueueFile::kFileName;
        syncManager_ = std::make_shared<data::sync::SyncManager>(authRepository_, gameStateRepository_,
                                                                 remoteProgressRepository_, settingsRepository_,
                                                                 &data::sync::SyncManager::defaultPullBackoff,
                                                                 std::move(syncOptions));
        if (auto supa = std::dynamic_pointer_cast<data::auth::SupabaseAuthRepository>(authRepository_))
            supa->setSignOutListener(syncManager_);
        syncManager_->start();
    }
    // 34. The guest-manager slot starts empty (in published_).
}

PalomirApp::~PalomirApp() {
    stopping_->store(true);
    // Nothing waits on the network from here: a request under way (a silent
    // backend, a lost link) would hold every wait below for its whole
    // time-out, and the jobs queued behind it, database writes among them.
    if (auto* transport = dynamic_cast<data::auth::AuthClient*>(client_.get())) transport->http().abortAll();
    {
        std::lock_guard lock(subsMutex_);
        for (auto& s : subscriptions_) s.cancel();
    }
    if (scope_) scope_->cancel();
    scope_.reset();  // waits for running jobs
    {
        std::lock_guard lock(subsMutex_);
        for (auto& s : subscriptions_) s.cancel();
    }
    // The sync manager's tasks post repository and network jobs until they
    // end: end them first, so the settling below waits for all they started.
    if (syncManager_) syncManager_->stopAndWait();
    settleBeforeTeardown();
    // The account layer and the sync manager hold each other: unwire them, or
    // neither (nor the database under them) is ever freed.
    if (auto supa = std::dynamic_pointer_cast<data::auth::SupabaseAuthRepository>(authRepository_))
        supa->setSignOutListener(nullptr);
}

void PalomirApp::settleBeforeTeardown() {
    // The use cases' futures keep what they run on, but a job started straight
    // on a repository (an answer, a snapshot, a statistic) knows it only by
    // address. Let those end before the repositories go: first the progress
    // writes queued behind the repository's lock, then every job posted so far.
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + teardownWait_;
    const auto left = [&] { return duration_cast<milliseconds>(std::max(deadline - steady_clock::now(), nanoseconds(0))); };
    bool settled = gameStateRepository_->recentIncorrectIds(0).waitFor(left());
    settled = settled && async::WorkerPool::shared().drain(left());
    if (settled) return;
    // A job that is still running may still use any of these: they stay until
    // the process ends rather than be freed under it.
    static std::mutex keptMutex;
    static auto* kept = new std::vector<std::shared_ptr<const void>>();
    std::lock_guard lock(keptMutex);
    kept->insert(kept->end(), {driver_, database_, questionRepository_, gameStateRepository_, statsRepository_,
                               loadQuestions_, startRound_, radioAreas_, endRound_, usePowerUp_, buyPowerUp_,
                               buyTheme_, client_, authRepository_, remoteProgressRepository_, communityRepository_,
                               profilFeed_, settingsRepository_, published_, catalogInfoRepository_,
                               fetchRemoteQuestions_, syncManager_, analytics_, clock_});
}

void PalomirApp::keep(async::Subscription sub) {
    std::lock_guard lock(subsMutex_);
    subscriptions_.push_back(std::move(sub));
}

void PalomirApp::startDisplayName() {
    // Started eagerly; every change of an input recomputes the name. The
    // callbacks hold what they read, never the facade itself.
    std::shared_ptr<const async::StateValue<domain::AuthState>> auth;
    if (authRepository_) auth = std::shared_ptr<const async::StateValue<domain::AuthState>>(authRepository_, &authRepository_->state());
    else auth = std::shared_ptr<const async::StateValue<domain::AuthState>>(published_, &published_->offlineAuth);
    auto settings = settingsRepository_;
    std::weak_ptr<Published> weak = published_;
    auto recompute = [weak, auth, settings](const auto&) {
        auto p = weak.lock();
        if (!p) return;
        // Under one lock: whoever runs last reads the latest three inputs.
        std::lock_guard lock(p->nameMutex);
        p->name.set(anzeigeNameFor(p->profile.value(), auth->value(), settings->state().value()));
    };
    keep(published_->profile.subscribe(recompute));
    keep(auth->subscribe(recompute));
    keep(settings->state().subscribe(recompute));
}

async::Future<void> PalomirApp::touchDailyStreakNow() {
    // The date is taken before the repository's lock is awaited.
    const auto today = clock_->today();
    auto rule = touchDailyStreak_;
    async::Promise<void> promise;
    auto future = promise.future();
    // The callback keeps the repository: its update job knows it only by address.
    gameStateRepository_->update([rule, today](const domain::GameState& s) { return rule->invoke(s, today); })
        .onComplete([promise, repo = gameStateRepository_](const async::Outcome<domain::GameState>& o) mutable {
            if (o.ok()) promise.setValue();
            else promise.setError(o.error());
        });
    return future;
}

async::Future<void> PalomirApp::refreshProfileInto(std::shared_ptr<data::community::CommunityRepository> community,
                                                   std::weak_ptr<Published> weak) {
    auto publish = [weak](std::optional<data::community::MyProfile> profile) {
        if (auto p = weak.lock()) p->profile.set(std::move(profile));
    };
    if (!community) {
        publish(std::nullopt);
        return async::readyFuture();
    }
    async::Future<std::optional<data::community::MyProfile>> fetched;
    try {
        fetched = community->getMyProfile();
    } catch (...) {
        publish(std::nullopt);
        return async::readyFuture();
    }
    async::Promise<void> promise;
    auto future = promise.future();
    fetched.onComplete([publish, promise, community](
                           const async::Outcome<std::optional<data::community::MyProfile>>& o) mutable {
        publish(o.ok() ? o.value() : std::nullopt);
        promise.setValue();
    });
    return future;
}

async::Future<void> PalomirApp::refreshMyProfile() { return refreshProfileInto(communityRepository_, published_); }

async::Future<GuestAccountResult> PalomirApp::ensureCommunityAccount() {
    // The slot is read once: a manager installed meanwhile is not used by this call.
    std::weak_ptr<Published> weak = published_;
    HasPilotName hasPilotName = [weak](const std::string& userId) {
        auto p = weak.lock();
        if (!p) return false;
        auto profile = p->profile.value();
        return profile && profile->id == userId && !isBlank(profile->username);
    };
    RefreshProfile refresh = [community = communityRepository_, weak] { return refreshProfileInto(community, weak); };
    return communityKontoSicherstellen(client_, published_->guestManager.value(), communityRepository_,
                                       std::move(hasPilotName), std::move(refresh));
}

void PalomirApp::installGuestCredentialStore(std::shared_ptr<data::auth::GuestCredentialStore> store) {
    if (!client_) return;
    auto owner = [gs = gameStateRepository_] { return gs->syncOwner(); };
    auto manager = backend_.guestAccountManager(client_, std::move(store), std::move(owner));
    if (!manager) return;
    // First installation wins; a later one is dropped before it is wired.
    if (!published_->guestManager.compareAndSet(nullptr, manager)) return;
    if (!authRepository_) return;
    if (auto supa = std::dynamic_pointer_cast<data::auth::SupabaseAuthRepository>(authRepository_)) {
        supa->setAccountDeletedListener(
            [manager](const std::string& id, const std::optional<std::string>& email) { manager->anschliessen(id, email); });
    }
    auto auth = authRepository_;
    scope_->launch([this, manager, auth] { keep(manager->beobachte(auth->state())); });
}

void PalomirApp::setAnalyticsConsent(bool granted) {
    database_->palomirDatabaseQueries().upsertSetting(KEY_ANALYTICS_CONSENT, granted ? "true" : "false");
    published_->consent.set(granted);
    analytics_->setCollectionEnabled(granted);
}

void PalomirApp::track(const std::string& name, const std::map<std::string, std::string>& params) {
    if (published_->consent.value()) analytics_->logEvent(name, params);
}

void PalomirApp::warmRoundStartKeys() {
    scope_->launch([keys = keyReader_, stop = stopping_] {
        try {
            keys->warm(*stop);
        } catch (const std::exception& e) {
            // The start that needs them reads them itself and reports the fault.
            log::line(std::string("[PalomirApp] question keys not read ahead: ") + e.what());
        }
    });
}

async::Future<std::optional<std::string>> PalomirApp::checkDatabase() {
    auto driver = driver_;
    return async::WorkerPool::shared().submit([driver]() -> std::optional<std::string> {
        auto problem = driver->quickCheck();
        if (problem) {
            driver->stopWrites(*problem);
            log::line("[PalomirApp] database check failed, writes stopped: " + *problem);
        }
        return problem;
    });
}

}  // namespace palomir::trainer
