/*
 * Hands the home screen its reads of the facade as callables, so each call sees the state of that
 * moment. The language helpers fall back in steps: the observer's language, then the settings
 * record, then "DE".
 */
#include "app/home/HomeCore.h"

#include <variant>

#include "core/data/PalomirApp.h"

namespace brevanto::app {

HomeCore HomeCore::fromFacade(palomir::trainer::PalomirApp& facade) {
    HomeCore core;
    palomir::trainer::PalomirApp* app = &facade;
    core.snapshot = [repo = app->gameStateRepository()] { return repo->snapshot(); };
    core.settings = [repo = app->settingsRepository()]() -> std::optional<AppSettings> {
        return repo->state().value();
    };
    core.radioAreas = [uc = app->radioAreas()](std::string license) { return uc->invoke(std::move(license)); };
    core.signedIn = [app]() {
        HomeSignedIn s;
        // Without an account repository the state stays signed out, while the name below is still
        // read.
        if (const auto& auth = app->authRepository()) {
            s.authenticated = std::holds_alternative<palomir::trainer::domain::Authenticated>(auth->state().value());
        }
        s.anzeigeName = app->anzeigeName().value();
        return s;
    };
    return core;
}

std::string HomeCore::lang() const {
    if (settings) {
        if (auto s = settings()) return s->displayLanguage;
    }
    return "DE";
}

std::string HomeCore::observerLanguage() const {
    if (displayLanguage) {
        std::string l = displayLanguage();
        // An empty string counts like a missing function and falls through to the settings.
        if (!l.empty()) return l;
    }
    return lang();
}

std::optional<std::string> HomeCore::selectedLicense() const {
    if (!settings) return std::nullopt;
    if (auto s = settings()) return s->selectedLicense;
    return std::nullopt;
}

}  // namespace brevanto::app
