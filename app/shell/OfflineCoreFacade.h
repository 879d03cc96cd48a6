/*
 * Declares a core facade that works from memory alone. It reports that there is no sync manager
 * and no auth repository, and the sync hooks, the profile query and the credential call agree with
 * that by doing nothing or answering empty.
 */
#pragma once
#include <mutex>

#include "app/shell/CoreFacade.h"

namespace brevanto::app {

// Stand-in until the core facade lands: settings in memory, no backend, no
// sync manager, no account.
class OfflineCoreFacade : public CoreFacade {
public:
    explicit OfflineCoreFacade(const std::optional<std::string>& deviceLanguage);

    std::optional<ShellSettings> settingsState() const override;
    palomir::trainer::async::Future<void> loadSettings() override;
    palomir::trainer::async::Future<int> loadQuestions(bool force) override;
    bool hasSyncManager() const override { return false; }
    void syncOnAppForeground() override {}
    void syncOnAppBackground() override {}
    palomir::trainer::async::Future<void> touchDailyStreakNow() override;
    bool hasAuthRepository() const override { return false; }
    palomir::trainer::async::Future<bool> hasCurrentProfile() override;
    std::optional<std::string> anzeigeName() const override { return std::nullopt; }
    void installKeychainGuestCredentialStore() override {}

    void setSettings(const ShellSettings& s);

private:
    // Mutable so that the const settingsState() can lock it. Reads return a copy, which a later
    // setSettings() does not alter.
    mutable std::mutex mutex_;
    ShellSettings settings_;
};

}  // namespace brevanto::app
