#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/data/AppSettings.h"
#include "core/domain/GameState.h"
#include "core/usecase/RadioAreasUseCase.h"
#include "core/util/async/Future.h"

namespace palomir::trainer {
class PalomirApp;
}

namespace brevanto::app {

// Whether an account is signed in and the name it shows, read from local state.
struct HomeSignedIn {
    bool authenticated = false;
    std::optional<std::string> anzeigeName;
    bool operator==(const HomeSignedIn&) const = default;
};

// What the home screen reads of the core. The shell fills it from the facade
// (fromFacade); tests hand in their own functions. Every member may be empty:
// an empty one reads as "nothing there".
struct HomeCore {
    using GameState = palomir::trainer::domain::GameState;
    using AppSettings = palomir::trainer::data::AppSettings;
    using Katalog = palomir::trainer::usecase::RadioAreasUseCase::Katalog;

    // gameStateRepository.snapshot
    std::function<palomir::trainer::async::Future<GameState>()> snapshot;
    // settingsRepository.state, read now; none when it holds no settings record
    std::function<std::optional<AppSettings>()> settings;
    // radioAreas.invoke
    std::function<palomir::trainer::async::Future<Katalog>(std::string)> radioAreas;
    // Local reads only (the account state and the published display name):
    // polled twice a second, so it must never send a request.
    std::function<HomeSignedIn()> signedIn;
    // The settings observer's display language; empty: the settings' own.
    std::function<std::string()> displayLanguage;

    // Over the core facade; the facade must outlive every screen built with it.
    static HomeCore fromFacade(palomir::trainer::PalomirApp& app);

    // L.lang: the settings' display language, "DE" without a settings record.
    std::string lang() const;
    // The language of the status bar and the signed-in header.
    std::string observerLanguage() const;
    std::optional<std::string> selectedLicense() const;
};

}  // namespace brevanto::app
