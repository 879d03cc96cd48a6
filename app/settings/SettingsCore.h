#pragma once
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/domain/Account.h"
#include "core/domain/GameState.h"
#include "core/util/async/Future.h"

namespace palomir::trainer {
class PalomirApp;
}

namespace brevanto::app {

// What the settings screen reads and calls of the core and the desktop,
// besides the settings mirror. The shell fills it from the facade
// (fromFacade); tests hand in their own functions. An empty account member
// means no backend is configured.
struct SettingsCore {
    using GameState = palomir::trainer::domain::GameState;
    using UserProfile = palomir::trainer::domain::UserProfile;
    using LinkedIdentity = palomir::trainer::domain::LinkedIdentity;
    using Done = palomir::trainer::domain::AuthResult<std::monostate>;
    template <class T>
    using Future = palomir::trainer::async::Future<T>;

    // gameStateRepository
    std::function<Future<GameState>()> snapshot;
    std::function<Future<GameState>(std::int32_t)> setDailyGoal;
    std::function<Future<void>()> resetProgress;
    // analyticsConsent's current value, and setAnalyticsConsent
    std::function<bool()> analyticsConsent;
    std::function<void(bool)> setAnalyticsConsent;

    // authRepository, looked up afresh on every use: false without a backend.
    std::function<bool()> hasAuthRepository;
    std::function<Future<std::optional<UserProfile>>()> currentProfile;
    std::function<Future<std::vector<LinkedIdentity>>()> linkedIdentities;
    std::function<Future<Done>()> signOut;
    std::function<Future<Done>()> deleteAccount;
    std::function<Future<Done>(std::string)> unlinkIdentity;
    std::function<Future<Done>(std::string, std::string)> addEmailIdentity;
    // The community profile's e-mail opt-in: none when there is no profile.
    // Both empty while the community has no opt-in to offer.
    std::function<Future<std::optional<bool>>()> emailOptIn;
    std::function<Future<bool>(bool)> setEmailOptIn;

    // Desktop: opening links (false when nothing could open it) and the
    // notification pane of the desktop's settings.
    std::function<bool(const QUrl&)> openUrl;
    std::function<void()> openNotificationSettings;
    // Version and build for the about block; empty shows "?".
    std::string shortVersion;
    std::string buildNumber;

    // Over the core facade, with the desktop's link opener; the facade must
    // outlive every screen built with it.
    static SettingsCore fromFacade(palomir::trainer::PalomirApp& app);
    // QDesktopServices::openUrl.
    static bool openWithDesktop(const QUrl& url);
    // The desktop's notification settings where one is known, else nothing.
    static void openDesktopNotificationSettings();
};

}  // namespace brevanto::app
