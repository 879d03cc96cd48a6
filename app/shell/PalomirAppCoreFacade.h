#pragma once
#include <memory>

#include "app/platform/KeychainGuestCredentialStore.h"
#include "app/shell/CoreFacade.h"
#include "core/data/PalomirApp.h"

namespace brevanto::app {

// The shell's view of the core facade `PalomirApp`, which it builds and owns.
class PalomirAppCoreFacade : public CoreFacade {
public:
    // Builds the core; a database that cannot be opened throws the core's error.
    explicit PalomirAppCoreFacade(const FacadeArgs& args);

    palomir::trainer::PalomirApp& app() const { return *app_; }

    std::optional<ShellSettings> settingsState() const override;
    palomir::trainer::async::Future<void> loadSettings() override;
    palomir::trainer::async::Future<int> loadQuestions(bool force) override;
    bool hasSyncManager() const override;
    void syncOnAppForeground() override;
    void syncOnAppBackground() override;
    palomir::trainer::async::Future<void> touchDailyStreakNow() override;
    bool hasAuthRepository() const override;
    palomir::trainer::async::Future<bool> hasCurrentProfile() override;
    std::optional<std::string> anzeigeName() const override;
    void installKeychainGuestCredentialStore() override;
    palomir::trainer::async::Future<std::optional<std::string>> checkDatabase() override { return app_->checkDatabase(); }
    void warmRoundStart() override { app_->warmRoundStartKeys(); }

private:
    // Set up before the core so the backend session is kept in the secret store too.
    std::shared_ptr<KeychainGuestCredentialStore> guestStore_;
    std::unique_ptr<palomir::trainer::PalomirApp> app_;
};

}  // namespace brevanto::app
