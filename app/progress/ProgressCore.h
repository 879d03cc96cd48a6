#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/data/AppSettings.h"
#include "core/data/community/CommunityRows.h"
#include "core/domain/GameState.h"
#include "core/domain/PowerUps.h"
#include "core/domain/Stats.h"
#include "core/usecase/BuyPowerUpUseCase.h"
#include "core/usecase/BuyThemeUseCase.h"
#include "core/util/async/Future.h"

namespace palomir::trainer {
class PalomirApp;
}

namespace brevanto::app {

// One row of the players' average accuracy per subject.
using SubjectAverageRow = palomir::trainer::data::community::SubjectAverageRow;

// What the progress screens (statistics, subject wheel, shop, logbook) read
// and change of the core. The shell fills it from the facade (fromFacade);
// tests hand in their own functions. An empty member reads as "nothing
// there": an empty future list, no state, no purchase.
struct ProgressCore {
    template <class T>
    using Future = palomir::trainer::async::Future<T>;
    using GameState = palomir::trainer::domain::GameState;
    using AppSettings = palomir::trainer::data::AppSettings;
    using DayPoint = palomir::trainer::domain::DayPoint;
    using SubjectPoint = palomir::trainer::domain::SubjectPoint;
    using RhythmCell = palomir::trainer::domain::RhythmCell;
    using CoveragePoint = palomir::trainer::domain::CoveragePoint;
    using BuyResult = palomir::trainer::usecase::BuyResult;
    using BuyThemeResult = palomir::trainer::usecase::BuyThemeResult;

    // gameStateRepository.snapshot
    std::function<Future<GameState>()> snapshot;
    // settingsRepository.state, read now; none when it holds no settings record
    std::function<std::optional<AppSettings>()> settings;

    // statsRepository
    std::function<Future<std::vector<DayPoint>>(std::int32_t days)> activity;
    std::function<Future<std::vector<SubjectPoint>>(std::int32_t days)> bySubject;
    std::function<Future<std::vector<RhythmCell>>(std::int32_t days)> rhythm;
    std::function<Future<std::vector<CoveragePoint>>(std::optional<std::string> license)> coverage;
    std::function<Future<std::vector<std::pair<std::string, std::string>>>()> unlockedBadges;
    std::function<Future<std::int32_t>()> historyCount;
    std::function<std::string()> today;

    // The players' averages; empty when no backend is configured.
    std::function<Future<std::vector<SubjectAverageRow>>()> subjectStatsAverage;

    // The shop's use cases.
    std::function<Future<BuyResult>(palomir::trainer::domain::PowerUpKind)> buyPowerUp;
    std::function<Future<BuyThemeResult>(std::string themeId)> buyTheme;
    // Switches the interface to a theme at once and stores the choice; a
    // failed write is ignored. The shell may route it through its own mirror.
    std::function<void(const std::string& themeId)> setTheme;
    // The facade's analytics event (sent only with consent).
    std::function<void(const std::string& name, const std::map<std::string, std::string>& params)> track;

    // Over the core facade; the facade must outlive every screen built with it.
    static ProgressCore fromFacade(palomir::trainer::PalomirApp& app);

    // L.lang: the settings' display language, "DE" without a settings record.
    std::string lang() const;
    std::optional<std::string> selectedLicense() const;
    // The background-motion setting ("off" without a settings record).
    std::string backgroundMotion() const;
};

}  // namespace brevanto::app
