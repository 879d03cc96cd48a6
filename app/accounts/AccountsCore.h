#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "core/data/auth/GuestAccountResult.h"
#include "core/data/auth/SecureGuestResult.h"
#include "core/domain/Account.h"
#include "core/util/async/Future.h"

namespace palomir::trainer {
class PalomirApp;
}

namespace brevanto::app {

// What the account screens read and call of the core. The shell fills it
// from the facade (fromFacade); tests hand in their own functions. An empty
// function reads as "not there": no repository, no guest manager.
struct AccountsCore {
    template <class T>
    using Future = palomir::trainer::async::Future<T>;
    using GuestAccountResult = palomir::trainer::data::auth::GuestAccountResult;
    using SecureGuestResult = palomir::trainer::data::auth::SecureGuestResult;
    using UserProfile = palomir::trainer::domain::UserProfile;
    using SignUpOutcome = palomir::trainer::domain::SignUpOutcome;
    template <class T>
    using AuthResult = palomir::trainer::domain::AuthResult<T>;

    // The account repository (absent without a backend).
    std::function<bool()> hasAuthRepository;
    std::function<Future<AuthResult<UserProfile>>(std::string, std::string)> signInEmail;
    std::function<Future<AuthResult<SignUpOutcome>>(std::string, std::string)> signUpEmail;
    std::function<Future<std::optional<UserProfile>>()> currentProfile;
    std::function<Future<AuthResult<std::monostate>>()> signOut;
    // The repository's state holds the authenticated case now (a local read).
    std::function<bool()> authenticatedNow;

    // The guest-account manager (absent before the store is installed and
    // without a backend).
    std::function<bool()> hasGuestManager;
    // Reads the secret store: never call it on the GUI thread.
    std::function<bool()> hasStoredGuest;
    std::function<Future<GuestAccountResult>()> resumeStoredGuest;
    std::function<Future<SecureGuestResult>(std::string, std::string)> secureGuestAccount;
    std::function<Future<GuestAccountResult>()> ensureCommunityAccount;

    std::function<void(const std::string&, const std::map<std::string, std::string>&)> track;
    // The display language; "DE" while none is loaded.
    std::function<std::string()> displayLanguage;
    // The background motion setting ("off" while none is loaded).
    std::function<std::string()> backgroundMotion;
    // True when a sign-in will not outlast this run (no working keyring).
    std::function<bool()> secretsForgottenAtQuit;
    // Completes once the keyring has been asked (at most once a run), so
    // that secretsForgottenAtQuit holds before a guest is made.
    std::function<Future<void>()> checkSecrets;
    // Opens a web address in the browser.
    std::function<void(const std::string&)> openUrl;

    // Over the core facade; the facade must outlive every screen built with it.
    static AccountsCore fromFacade(palomir::trainer::PalomirApp& app);

    bool authRepositoryPresent() const { return hasAuthRepository && hasAuthRepository(); }
    bool guestManagerPresent() const { return hasGuestManager && hasGuestManager(); }
    bool secretsForgotten() const { return secretsForgottenAtQuit && secretsForgottenAtQuit(); }
    std::string lang() const;
    // The UI text of `key` in the display language.
    std::string text(const char* key) const;
    void send(const std::string& event, const std::map<std::string, std::string>& params) const {
        if (track) track(event, params);
    }
};

// Replaces every occurrence of `token` in `text`.
std::string replaceEvery(std::string text, const std::string& token, const std::string& value);

}  // namespace brevanto::app
