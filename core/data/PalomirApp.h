#pragma once
// The core's composition root: opens the local database, builds every
// repository, use case and backend service once, runs the start-up jobs and
// publishes the consent, the community profile and the display name.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/analytics/AnalyticsPort.h"
#include "core/data/DriverFactory.h"
#include "core/data/GameStateRepository.h"
#include "core/data/QuestionRepository.h"
#include "core/data/SettingsRepository.h"
#include "core/data/StatsRepository.h"
#include "core/data/auth/AuthRepository.h"
#include "core/data/auth/GuestAccountManager.h"
#include "core/data/auth/GuestAccountResult.h"
#include "core/data/auth/SessionWait.h"
#include "core/data/auth/SupabaseClient.h"
#include "core/data/auth/SupabaseConfig.h"
#include "core/data/catalog/CatalogInfoRepository.h"
#include "core/data/community/CommunityRepository.h"
#include "core/data/community/MyProfile.h"
#include "core/data/community/ProfilFeedUseCase.h"
#include "core/data/remote/RemoteProgressRepository.h"
#include "core/data/sync/SyncManager.h"
#include "core/db/PalomirDatabase.h"
#include "core/domain/Badge.h"
#include "core/domain/DailyStreak.h"
#include "core/domain/Round.h"
#include "core/usecase/BuyPowerUpUseCase.h"
#include "core/usecase/BuyThemeUseCase.h"
#include "core/usecase/EndRoundUseCase.h"
#include "core/usecase/FetchRemoteQuestionsUseCase.h"
#include "core/usecase/LoadQuestionsUseCase.h"
#include "core/usecase/QuestionKeyReader.h"
#include "core/data/catalog/QuestionSeedSource.h"
#include "core/usecase/RadioAreasUseCase.h"
#include "core/usecase/StartRoundUseCase.h"
#include "core/usecase/UsePowerUpUseCase.h"
#include "core/util/Clock.h"
#include "core/util/async/Future.h"
#include "core/util/async/StateValue.h"
#include "core/util/async/Subscription.h"
#include "core/util/async/TaskScope.h"

namespace palomir::trainer {

// How the backend-bound services are made, one function per service. The
// defaults build this build's own services; tests put fakes in their place.
struct BackendFactories {
    using Client = std::shared_ptr<data::auth::SupabaseClient>;

    std::function<Client(const data::auth::SupabaseConfig&)> client;
    std::function<std::shared_ptr<data::auth::AuthRepository>(Client)> authRepository;
    std::function<std::shared_ptr<data::remote::RemoteProgressRepository>(Client)> remoteProgressRepository;
    std::function<std::shared_ptr<data::community::CommunityRepository>(Client)> communityRepository;
    std::function<std::shared_ptr<data::auth::GuestAccountManager>(
        Client, std::shared_ptr<data::auth::GuestCredentialStore>, data::auth::GuestAccountManager::OwnerQuery)>
        guestAccountManager;

    static BackendFactories defaults();
};

// Pilot-name test and profile reload handed to the community-account step.
using HasPilotName = std::function<bool(const std::string& userId)>;
using RefreshProfile = std::function<async::Future<void>()>;

// Makes sure a community-capable account and, for a guest, a pilot name
// exist. Outcomes are results; only the session wait and the guest step can
// fail the future.
async::Future<data::auth::GuestAccountResult> communityKontoSicherstellen(
    std::shared_ptr<data::auth::SupabaseClient> client, std::shared_ptr<data::auth::GuestAccountManager> manager,
    std::shared_ptr<data::community::CommunityRepository> community, HasPilotName hasPilotName,
    RefreshProfile refreshProfile);

// The display name for the current profile, sign-in state and settings.
std::optional<std::string> anzeigeNameFor(const std::optional<data::community::MyProfile>& profile,
                                          const domain::AuthState& auth, const data::AppSettings& settings);

// What tests and tools may change beyond the seven arguments.
struct PalomirAppOptions {
    // How long the teardown waits for jobs started before it; longer than the
    // database's busy timeout, so a write waiting for the file still lands.
    static constexpr std::chrono::milliseconds TEARDOWN_WAIT{6000};

    std::shared_ptr<const Clock> clock = Clock::system();
    BackendFactories backend = BackendFactories::defaults();
    std::chrono::milliseconds teardownWait = TEARDOWN_WAIT;
};

class PalomirApp {
public:
    static constexpr const char* KEY_ANALYTICS_CONSENT = "analytics_consent";
    static constexpr std::int32_t HISTORY_KEEP_DAYS = 400;

    using Options = PalomirAppOptions;

    // Builds the whole core on the calling thread. A database that cannot be
    // opened, is corrupt or newer fails with db::DatabaseOpenError (naming
    // the file and SQLite's message) before anything is started; the file is
    // left as it was. An absent or empty backend configuration means offline.
    PalomirApp(const data::DriverFactory& driverFactory, std::shared_ptr<data::QuestionSeedSource> seedSource,
               std::optional<data::auth::SupabaseConfig> supabaseConfig, std::string platform,
               std::string deviceName, std::optional<std::string> deviceLanguage,
               std::shared_ptr<analytics::AnalyticsPort> analytics, Options options = {});
    // Waits for the jobs started before, at most the options' teardown wait;
    // past it, what they may still use is kept rather than freed. Futures of
    // the use cases complete afterwards too, with their value or their failure.
    ~PalomirApp();
    PalomirApp(const PalomirApp&) = delete;
    PalomirApp& operator=(const PalomirApp&) = delete;

    // ---- built once; null-able ones are null without a backend ----
    const std::shared_ptr<db::PalomirDatabase>& database() const { return database_; }
    // A quick check of the database file in the background. When it finds
    // damage, every later write fails (the file stays as it is) and the
    // problem is given; none when the file is sound.
    async::Future<std::optional<std::string>> checkDatabase();
    const std::shared_ptr<data::QuestionRepository>& questionRepository() const { return questionRepository_; }
    const std::shared_ptr<usecase::QuestionKeyReader>& questionKeys() const { return keyReader_; }
    const std::shared_ptr<data::GameStateRepository>& gameStateRepository() const { return gameStateRepository_; }
    const std::shared_ptr<data::StatsRepository>& statsRepository() const { return statsRepository_; }
    const std::shared_ptr<usecase::LoadQuestionsUseCase>& loadQuestions() const { return loadQuestions_; }
    const std::shared_ptr<usecase::StartRoundUseCase>& startRound() const { return startRound_; }
    const std::shared_ptr<usecase::RadioAreasUseCase>& radioAreas() const { return radioAreas_; }
    const std::shared_ptr<domain::AnswerQuestionUseCase>& answerQuestion() const { return answerQuestion_; }
    const std::shared_ptr<domain::AdvanceRoundUseCase>& advanceRound() const { return advanceRound_; }
    const std::shared_ptr<usecase::EndRoundUseCase>& endRound() const { return endRound_; }
    const std::shared_ptr<domain::TouchDailyStreakUseCase>& touchDailyStreak() const { return touchDailyStreak_; }
    const std::shared_ptr<domain::CheckBadgesUseCase>& checkBadges() const { return checkBadges_; }
    const std::shared_ptr<usecase::UsePowerUpUseCase>& usePowerUp() const { return usePowerUp_; }
    const std::shared_ptr<usecase::BuyPowerUpUseCase>& buyPowerUp() const { return buyPowerUp_; }
    const std::shared_ptr<usecase::BuyThemeUseCase>& buyTheme() const { return buyTheme_; }
    const std::shared_ptr<data::auth::AuthRepository>& authRepository() const { return authRepository_; }
    const std::shared_ptr<data::remote::RemoteProgressRepository>& remoteProgressRepository() const {
        return remoteProgressRepository_;
    }
    const std::shared_ptr<data::community::CommunityRepository>& communityRepository() const {
        return communityRepository_;
    }
    const std::shared_ptr<data::community::ProfilFeedUseCase>& profilFeed() const { return profilFeed_; }
    const std::shared_ptr<data::SettingsRepository>& settingsRepository() const { return settingsRepository_; }
    const async::StateValue<bool>& analyticsConsent() const { return published_->consent; }
    const async::StateValue<std::optional<data::community::MyProfile>>& myProfile() const {
        return published_->profile;
    }
    const async::StateValue<std::optional<std::string>>& anzeigeName() const { return published_->name; }
    const std::shared_ptr<data::CatalogInfoRepository>& catalogInfoRepository() const {
        return catalogInfoRepository_;
    }
    const std::shared_ptr<usecase::FetchRemoteQuestionsUseCase>& fetchRemoteQuestions() const {
        return fetchRemoteQuestions_;
    }
    const std::shared_ptr<data::sync::SyncManager>& syncManager() const { return syncManager_; }
    // The installed manager, or null (no backend, or not installed yet).
    std::shared_ptr<data::auth::GuestAccountManager> guestAccountManager() const {
        return published_->guestManager.value();
    }

    // ---- operations ----
    // Reads the round start's question keys in the background, so the first
    // start after launch is as quick as later ones. The kept keys stay checked
    // against the question table; the teardown stops a read in progress.
    void warmRoundStartKeys();
    // Moves the daily streak to today's local date; fails when storing fails.
    async::Future<void> touchDailyStreakNow();
    async::Future<data::auth::GuestAccountResult> ensureCommunityAccount();
    // Never fails: every failure gives a null profile.
    async::Future<void> refreshMyProfile();
    // First call wins; without a backend it does nothing.
    void installGuestCredentialStore(std::shared_ptr<data::auth::GuestCredentialStore> store);
    // Stores the choice first; a failed write throws and changes nothing else.
    void setAnalyticsConsent(bool granted);
    void track(const std::string& name, const std::map<std::string, std::string>& params);

private:
    // What outlives the facade in late callbacks: they hold it weakly.
    struct Published {
        async::StateValue<bool> consent{false};
        async::StateValue<std::optional<data::community::MyProfile>> profile{std::nullopt};
        async::StateValue<std::optional<std::string>> name{std::nullopt};
        async::StateValue<std::shared_ptr<data::auth::GuestAccountManager>> guestManager{nullptr};
        std::mutex nameMutex;
        // The constant sign-in state used when there is no account repository.
        async::StateValue<domain::AuthState> offlineAuth{domain::Unauthenticated{}};
    };

    static async::Future<void> refreshProfileInto(std::shared_ptr<data::community::CommunityRepository> community,
                                                  std::weak_ptr<Published> published);
    void startDisplayName();
    void keep(async::Subscription sub);
    void settleBeforeTeardown();

    std::shared_ptr<const Clock> clock_;
    BackendFactories backend_;
    std::chrono::milliseconds teardownWait_;
    std::shared_ptr<analytics::AnalyticsPort> analytics_;
    std::shared_ptr<db::SqliteDriver> driver_;
    std::shared_ptr<db::PalomirDatabase> database_;
    std::shared_ptr<data::QuestionRepository> questionRepository_;
    std::shared_ptr<data::GameStateRepository> gameStateRepository_;
    std::shared_ptr<data::StatsRepository> statsRepository_;
    std::shared_ptr<usecase::LoadQuestionsUseCase> loadQuestions_;
    std::shared_ptr<usecase::QuestionKeyReader> keyReader_;
    std::shared_ptr<usecase::StartRoundUseCase> startRound_;
    std::shared_ptr<usecase::RadioAreasUseCase> radioAreas_;
    std::shared_ptr<domain::AnswerQuestionUseCase> answerQuestion_;
    std::shared_ptr<domain::AdvanceRoundUseCase> advanceRound_;
    std::shared_ptr<usecase::EndRoundUseCase> endRound_;
    std::shared_ptr<domain::TouchDailyStreakUseCase> touchDailyStreak_;
    std::shared_ptr<domain::CheckBadgesUseCase> checkBadges_;
    std::shared_ptr<usecase::UsePowerUpUseCase> usePowerUp_;
    std::shared_ptr<usecase::BuyPowerUpUseCase> buyPowerUp_;
    std::shared_ptr<usecase::BuyThemeUseCase> buyTheme_;
    std::shared_ptr<data::auth::SupabaseClient> client_;
    std::shared_ptr<data::auth::AuthRepository> authRepository_;
    std::shared_ptr<data::remote::RemoteProgressRepository> remoteProgressRepository_;
    std::shared_ptr<data::community::CommunityRepository> communityRepository_;
    std::shared_ptr<data::community::ProfilFeedUseCase> profilFeed_;
    std::shared_ptr<data::SettingsRepository> settingsRepository_;
    std::shared_ptr<Published> published_;
    std::shared_ptr<data::CatalogInfoRepository> catalogInfoRepository_;
    std::shared_ptr<usecase::FetchRemoteQuestionsUseCase> fetchRemoteQuestions_;
    std::shared_ptr<data::sync::SyncManager> syncManager_;
    std::mutex subsMutex_;
    std::vector<async::Subscription> subscriptions_;
    // Set first thing in the teardown: a key warm-up in progress gives up.
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    // Last member: destroyed first, so its jobs end before what they use.
    std::unique_ptr<async::TaskScope> scope_;
};

}  // namespace palomir::trainer
