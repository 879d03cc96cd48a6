/*
 * Fills the progress screens' table of functions from the app's repositories and use cases, so a
 * screen calls plain functions instead of the facade. The getters run once, during wiring, and the
 * lambdas keep what they returned. The three readers at the end call the settings function anew
 * each time, so they follow the settings as they stand at that moment.
 */
#include "app/progress/ProgressCore.h"

#include "core/data/PalomirApp.h"

namespace brevanto::app {

ProgressCore ProgressCore::fromFacade(palomir::trainer::PalomirApp& facade) {
    ProgressCore core;
    palomir::trainer::PalomirApp* app = &facade;
    core.snapshot = [repo = app->gameStateRepository()] { return repo->snapshot(); };
    core.settings = [repo = app->settingsRepository()]() -> std::optional<AppSettings> {
        return repo->state().value();
    };
    const auto stats = app->statsRepository();
    core.activity = [stats](std::int32_t days) { return stats->activity(days); };
    core.bySubject = [stats](std::int32_t days) { return stats->bySubject(days); };
    core.rhythm = [stats](std::int32_t days) { return stats->rhythm(days); };
    core.coverage = [stats](std::optional<std::string> license) { return stats->coverage(std::move(license)); };
    core.unlockedBadges = [stats] { return stats->unlockedBadges(); };
    core.historyCount = [stats] { return stats->historyCount(); };
    core.today = [stats] { return stats->today(); };
    // Without a backend there are no players' averages: the comparison card
    // keeps the student's own values.
    if (auto community = app->communityRepository()) {
        // Stays unassigned without a repository. Callers must test it first, because calling an
        // empty std::function throws std::bad_function_call.
        core.subjectStatsAverage = [community] { return community->subjectStatsAverage(); };
    }
    core.buyPowerUp = [uc = app->buyPowerUp()](palomir::trainer::domain::PowerUpKind kind) {
        return uc->invoke(kind);
    };
    core.buyTheme = [uc = app->buyTheme()](std::string id) { return uc->invoke(std::move(id)); };
    core.setTheme = [repo = app->settingsRepository()](const std::string& id) {
        // Fire and forget: a failed write leaves the old theme stored.
        repo->setSelectedTheme(id).onComplete([](const auto&) {});
    };
    // Holds a bare pointer to the facade and does not extend its life.
    core.track = [app](const std::string& name, const std::map<std::string, std::string>& params) {
        app->track(name, params);
    };
    return core;
}

// The fallback covers two cases: no settings function was set, or it returned no record. The two
// readers below test the same pair.
std::string ProgressCore::lang() const {
    if (settings) {
        if (auto s = settings()) return s->displayLanguage;
    }
    return "DE";
}

std::optional<std::string> ProgressCore::selectedLicense() const {
    if (!settings) return std::nullopt;
    if (auto s = settings()) return s->selectedLicense;
    return std::nullopt;
}

std::string ProgressCore::backgroundMotion() const {
    if (settings) {
        if (auto s = settings()) return s->backgroundMotion;
    }
    return AppSettings::MOTION_OFF;
}

}  // namespace brevanto::app
