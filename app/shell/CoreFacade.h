#pragma once
// ---------------------------------------------------------------------------
// FACADE SEAM. The shell reaches the core's state only through this interface.
// PalomirAppCoreFacade implements it over the core facade `PalomirApp`, and
// `makeCoreFacade` (CoreFacadeFactory.cpp) builds it from FacadeArgs; tests
// put their own core behind PalomirAppHolder::configure.
// ---------------------------------------------------------------------------
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/platform/BackendConfig.h"
#include "core/data/AppSettings.h"
#include "core/util/async/Future.h"

namespace brevanto::app {

class BundleSeedSource;
class FirebaseAnalyticsPort;

// The settings repository's record.
using ShellSettings = palomir::trainer::data::AppSettings;

class CoreFacade {
public:
    virtual ~CoreFacade() = default;

    // settingsRepository.state, read now; none when it holds no settings record.
    virtual std::optional<ShellSettings> settingsState() const = 0;
    // settingsRepository.load()
    virtual palomir::trainer::async::Future<void> loadSettings() = 0;
    // loadQuestions.invoke(force)
    virtual palomir::trainer::async::Future<int> loadQuestions(bool force) = 0;

    // syncManager: present only with a backend configuration.
    virtual bool hasSyncManager() const = 0;
    virtual void syncOnAppForeground() = 0;
    virtual void syncOnAppBackground() = 0;
    virtual palomir::trainer::async::Future<void> touchDailyStreakNow() = 0;

    // authRepository: present only with a backend configuration.
    virtual bool hasAuthRepository() const = 0;
    // authRepository.currentProfile(): true when a profile is signed in.
    virtual palomir::trainer::async::Future<bool> hasCurrentProfile() = 0;
    // anzeigeName's current value.
    virtual std::optional<std::string> anzeigeName() const = 0;

    // Creates the keychain store of guest credentials and hands it to the
    // core (installGuestCredentialStore).
    virtual void installKeychainGuestCredentialStore() = 0;

    // warmRoundStartKeys(): the first round start's reads, ahead, off this thread.
    virtual void warmRoundStart() {}

    // checkDatabase(): none when the file is sound; else writes have stopped
    // and the text says what is wrong.
    virtual palomir::trainer::async::Future<std::optional<std::string>> checkDatabase() {
        return palomir::trainer::async::readyFuture(std::optional<std::string>());
    }
};

// The seven constructor arguments of the facade, in its order.
struct FacadeArgs {
    // driverFactory: created by the adapter (it is the core's own type).
    std::shared_ptr<BundleSeedSource> seedSource;
    std::optional<BackendConfig> supabaseConfig;  // none: offline
    std::string platform = "desktop";
    std::string deviceName;
    std::optional<std::string> deviceLanguage;
    std::shared_ptr<FirebaseAnalyticsPort> analytics;
};

// Builds the facade; a failure (database cannot be opened, newer, corrupt)
// propagates as the core's exception.
using CoreFacadeFactory = std::function<std::unique_ptr<CoreFacade>(const FacadeArgs&)>;
std::unique_ptr<CoreFacade> makeCoreFacade(const FacadeArgs& args);

}  // namespace brevanto::app
