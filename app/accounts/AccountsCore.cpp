/*
 * Fills the table of functions the account screens call with lambdas over the app facade, and adds
 * the language and text helpers. Account and guest calls fetch their repository or manager from
 * the facade when they run, while the settings repository is fetched once, as the table is built.
 * Screens ask the presence functions first, because several calls go straight to the object behind
 * them.
 */
#include "app/accounts/AccountsCore.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/platform/KeychainGuestCredentialStore.h"
#include "core/data/PalomirApp.h"
#include "core/util/async/WorkerPool.h"
#include "core/i18n/UiStrings.h"

namespace brevanto::app {

AccountsCore AccountsCore::fromFacade(palomir::trainer::PalomirApp& facade) {
    using palomir::trainer::domain::Authenticated;
    AccountsCore core;
    palomir::trainer::PalomirApp* app = &facade;
    // The repository is read afresh by every call, as the facade hands it out.
    core.hasAuthRepository = [app] { return static_cast<bool>(app->authRepository()); };
    // Needs a repository: ask authRepositoryPresent first. The same goes for signUpEmail and
    // signOut.
    core.signInEmail = [app](std::string email, std::string password) {
        return app->authRepository()->signInEmail(std::move(email), std::move(password));
    };
    core.signUpEmail = [app](std::string email, std::string password) {
        return app->authRepository()->signUpEmail(std::move(email), std::move(password), std::nullopt);
    };
    core.currentProfile = [app] {
        // Without a repository the answer is a finished future with no profile, so this call needs
        // no presence check.
        if (auto repo = app->authRepository()) return repo->currentProfile();
        return palomir::trainer::async::readyFuture(std::optional<UserProfile>{});
    };
    core.signOut = [app] { return app->authRepository()->signOut(); };
    core.authenticatedNow = [app] {
        auto repo = app->authRepository();
        return repo && std::holds_alternative<Authenticated>(repo->state().value());
    };
    core.hasGuestManager = [app] { return static_cast<bool>(app->guestAccountManager()); };
    core.hasStoredGuest = [app] {
        auto manager = app->guestAccountManager();
        return manager && manager->hasStoredGuest();
    };
    // Needs the manager, as secureGuestAccount does: ask guestManagerPresent first.
    core.resumeStoredGuest = [app] { return app->guestAccountManager()->resumeStoredGuest(); };
    core.secureGuestAccount = [app](std::string email, std::string password) {
        return app->guestAccountManager()->secureGuestAccount(std::move(email), std::move(password));
    };
    core.ensureCommunityAccount = [app] { return app->ensureCommunityAccount(); };
    core.secretsForgottenAtQuit = [] { return brevanto::app::secretsForgottenAtQuit(); };
    core.checkSecrets = [] {
        // The probe runs on a pool thread, so the caller does not wait for the keyring.
        return palomir::trainer::async::WorkerPool::shared().submit([] { brevanto::app::probeSecrets(); });
    };
    core.track = [app](const std::string& name, const std::map<std::string, std::string>& params) {
        app->track(name, params);
    };
    core.displayLanguage = [repo = app->settingsRepository()]() -> std::string {
        return repo->state().value().displayLanguage;
    };
    core.backgroundMotion = [repo = app->settingsRepository()]() -> std::string {
        return repo->state().value().backgroundMotion;
    };
    core.openUrl = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); };
    return core;
}

// Falls back to "DE" both when no function is set and when it returns an empty string.
std::string AccountsCore::lang() const {
    if (displayLanguage) {
        std::string l = displayLanguage();
        if (!l.empty()) return l;
    }
    return "DE";
}

std::string AccountsCore::text(const char* key) const {
    // The language is read on each call, so a change shows the next time a text is fetched.
    return std::string(palomir::trainer::i18n::UiStrings::get(lang(), key));
}

std::string replaceEvery(std::string text, const std::string& token, const std::string& value) {
    // An empty token is found at every position, and the loop would not end.
    if (token.empty()) return text;
    // The search goes on behind the inserted value, so a value that contains the token is not
    // replaced again: "a" to "aa" turns "aba" into "aabaa".
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
        text.replace(at, token.size(), value);
    }
    return text;
}

}  // namespace brevanto::app
