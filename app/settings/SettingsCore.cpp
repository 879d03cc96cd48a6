/*
 * Binds the settings screen's function members to the core facade and to the desktop. The game
 * state repository is fetched once and kept by the lambdas, while the account and community
 * repositories are looked up on each call through a pointer to the facade. When such a repository
 * is absent, reads give an empty result and account actions give a failure, so callers get a
 * finished future either way.
 */
#include "app/settings/SettingsCore.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include "core/data/PalomirApp.h"

namespace brevanto::app {

SettingsCore SettingsCore::fromFacade(palomir::trainer::PalomirApp& app) {
    SettingsCore c;
    auto games = app.gameStateRepository();
    c.snapshot = [games] { return games->snapshot(); };
    c.setDailyGoal = [games](std::int32_t m) { return games->setDailyGoal(m); };
    c.resetProgress = [games] { return games->reset(); };
    auto* facade = &app;
    c.analyticsConsent = [facade] { return facade->analyticsConsent().value(); };
    c.setAnalyticsConsent = [facade](bool granted) { facade->setAnalyticsConsent(granted); };

    // Read afresh on every use; without a backend there is none.
    c.hasAuthRepository = [facade] { return facade->authRepository() != nullptr; };
    auto repo = [facade] { return facade->authRepository(); };
    // The promise is fulfilled before its future is handed out, so the caller gets the failure as
    // an ordinary result value and not as a future error.
    auto unavailable = [] {
        palomir::trainer::async::Promise<Done> p;
        p.setValue(palomir::trainer::domain::Failure{"Account operations unavailable", nullptr});
        return p.future();
    };
    // No backend looks the same as no profile here; hasAuthRepository tells the two apart.
    c.currentProfile = [repo] {
        auto r = repo();
        return r ? r->currentProfile() : palomir::trainer::async::readyFuture(std::optional<UserProfile>{});
    };
    c.linkedIdentities = [repo] {
        auto r = repo();
        return r ? r->linkedIdentities() : palomir::trainer::async::readyFuture(std::vector<LinkedIdentity>{});
    };
    c.signOut = [repo, unavailable] {
        auto r = repo();
        return r ? r->signOut() : unavailable();
    };
    c.deleteAccount = [repo, unavailable] {
        auto r = repo();
        return r ? r->deleteAccount() : unavailable();
    };
    c.unlinkIdentity = [repo, unavailable](std::string id) {
        auto r = repo();
        return r ? r->unlinkIdentity(std::move(id)) : unavailable();
    };
    c.addEmailIdentity = [repo, unavailable](std::string email, std::string password) {
        auto r = repo();
        return r ? r->addEmailIdentity(std::move(email), std::move(password)) : unavailable();
    };
    // Read afresh each time, as the facade hands it out; without one the
    // opt-in switch stays hidden.
    c.emailOptIn = [facade]() -> Future<std::optional<bool>> {
        auto community = facade->communityRepository();
        if (!community) return palomir::trainer::async::readyFuture(std::optional<bool>{});
        palomir::trainer::async::Promise<std::optional<bool>> done;
        // The future is taken before the promise is copied into the callback, which fulfils it
        // later. The outcome is an error, an empty value when there is no profile, or the
        // profile's own true or false.
        auto future = done.future();
        community->getMyProfile().onComplete([done](const auto& o) mutable {
            if (o.error()) return done.setError(o.error());
            const auto& profile = o.value();
            done.setValue(profile ? std::optional<bool>(profile->emailOptIn) : std::nullopt);
        });
        return future;
    };
    c.setEmailOptIn = [facade](bool optIn) -> Future<bool> {
        auto community = facade->communityRepository();
        // False is the answer here, not an error, when there is no community to write to.
        if (!community) return palomir::trainer::async::readyFuture(false);
        return community->setEmailOptIn(optIn);
    };
    c.openUrl = &SettingsCore::openWithDesktop;
    c.openNotificationSettings = &SettingsCore::openDesktopNotificationSettings;
    return c;
}

bool SettingsCore::openWithDesktop(const QUrl& url) { return QDesktopServices::openUrl(url); }

void SettingsCore::openDesktopNotificationSettings() {
    // GNOME's and KDE's panels; other desktops have no known address.
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    // The variable can list several names, such as "ubuntu:GNOME", so this looks for a part of the
    // text and ignores case.
    if (desktop.contains(QLatin1String("GNOME"), Qt::CaseInsensitive) ||
        desktop.contains(QLatin1String("Unity"), Qt::CaseInsensitive)) {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
        // An empty path means the tool is not installed where it can be found, and then nothing
        // happens. Started detached, the settings window does not depend on this app staying open.
        if (!tool.isEmpty()) QProcess::startDetached(tool, {QStringLiteral("notifications")});
    } else if (desktop.contains(QLatin1String("KDE"), Qt::CaseInsensitive)) {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("systemsettings"));
        if (!tool.isEmpty()) QProcess::startDetached(tool, {QStringLiteral("kcm_notifications")});
    }
}

}  // namespace brevanto::app
