#pragma once
// What the round screens need of the core, in one narrow interface. The
// adapter over the core facade (PalomirAppRoundCore) implements it for the
// application; tests give their own.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/AppSettings.h"
#include "core/domain/GameState.h"
#include "core/domain/PowerUps.h"
#include "core/domain/Round.h"
#include "core/domain/Subject.h"
#include "core/usecase/RadioAreas.h"
#include "core/util/async/Future.h"

namespace brevanto::app {

// One answer queued for upload.
struct RoundAnswerEvent {
    std::string questionId;
    bool wasCorrect = false;
    std::optional<float> secondsLeft;
    std::optional<std::int32_t> chosenIndex;
    std::string answeredAt;  // ISO-8601 UTC, whole seconds
    std::string clientUuid;  // lower case
    bool operator==(const RoundAnswerEvent&) const = default;
};

// The areas of one radio catalogue and its question count.
struct RadioCatalogue {
    std::vector<palomir::trainer::domain::RadioAreas::Area> areas;
    std::int32_t total = 0;
};

class RoundCore {
public:
    using RoundState = palomir::trainer::domain::RoundState;
    template <class T>
    using Future = palomir::trainer::async::Future<T>;

    virtual ~RoundCore() = default;

    // settingsRepository
    virtual Future<palomir::trainer::data::AppSettings> loadSettings() = 0;
    virtual palomir::trainer::data::AppSettings currentSettings() const = 0;
    virtual Future<void> setCockpitClockMode(std::string mode) = 0;

    // startRound.invoke / startRound.forRadioArea
    virtual Future<RoundState> startRound(std::optional<palomir::trainer::domain::Subject> subject,
                                          palomir::trainer::domain::RoundConfig config,
                                          std::string license) = 0;
    virtual Future<RoundState> startRadioRound(std::optional<std::string> areaId, std::string license,
                                               palomir::trainer::domain::RoundConfig config) = 0;
    // answerQuestion / advanceRound: synchronous
    virtual palomir::trainer::domain::AnswerOutcome answer(const RoundState& round,
                                                           std::optional<std::int32_t> chosenIndex) = 0;
    virtual RoundState advance(const RoundState& round) = 0;
    virtual Future<RoundState> usePowerUp(const RoundState& round, palomir::trainer::domain::PowerUpKind kind) = 0;
    virtual Future<palomir::trainer::domain::RoundResult> endRound(const RoundState& finished) = 0;

    // gameStateRepository
    virtual Future<void> recordAnswer(std::string questionId, bool wasCorrect) = 0;
    virtual Future<palomir::trainer::domain::GameState> gameStateSnapshot() = 0;

    // syncManager: absent without a backend configuration.
    virtual bool hasSyncManager() const = 0;
    virtual Future<void> enqueueAnswer(RoundAnswerEvent event) = 0;
    // remoteProgressRepository: absent without a backend configuration.
    virtual bool hasRemoteProgress() const = 0;
    virtual Future<std::int64_t> studySecondsToday() = 0;

    // radioAreas
    virtual Future<RadioCatalogue> radioAreas(std::string license) = 0;

    virtual std::chrono::system_clock::time_point now() const { return std::chrono::system_clock::now(); }
};

}  // namespace brevanto::app
