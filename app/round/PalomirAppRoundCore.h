#pragma once
#include <functional>
#include <memory>

#include "app/round/RoundCore.h"

namespace palomir::trainer {
class PalomirApp;
}

namespace brevanto::app {

// The round screens' way to the core facade: every call goes to the one
// repository or use case the facade owns.
class PalomirAppRoundCore : public RoundCore {
public:
    // Queues one answer event and reads today's study time. By default they
    // go to the facade's sync manager and remote progress store; a test may
    // put its own functions in their place.
    using Enqueue = std::function<Future<void>(RoundAnswerEvent)>;
    using StudySeconds = std::function<Future<std::int64_t>()>;

    explicit PalomirAppRoundCore(palomir::trainer::PalomirApp& app, Enqueue enqueue = {},
                                 StudySeconds studySeconds = {});

    Future<palomir::trainer::data::AppSettings> loadSettings() override;
    palomir::trainer::data::AppSettings currentSettings() const override;
    Future<void> setCockpitClockMode(std::string mode) override;
    Future<RoundState> startRound(std::optional<palomir::trainer::domain::Subject> subject,
                                  palomir::trainer::domain::RoundConfig config, std::string license) override;
    Future<RoundState> startRadioRound(std::optional<std::string> areaId, std::string license,
                                       palomir::trainer::domain::RoundConfig config) override;
    palomir::trainer::domain::AnswerOutcome answer(const RoundState& round,
                                                   std::optional<std::int32_t> chosenIndex) override;
    RoundState advance(const RoundState& round) override;
    Future<RoundState> usePowerUp(const RoundState& round, palomir::trainer::domain::PowerUpKind kind) override;
    Future<palomir::trainer::domain::RoundResult> endRound(const RoundState& finished) override;
    Future<void> recordAnswer(std::string questionId, bool wasCorrect) override;
    Future<palomir::trainer::domain::GameState> gameStateSnapshot() override;
    bool hasSyncManager() const override;
    Future<void> enqueueAnswer(RoundAnswerEvent event) override;
    bool hasRemoteProgress() const override;
    Future<std::int64_t> studySecondsToday() override;
    Future<RadioCatalogue> radioAreas(std::string license) override;

    palomir::trainer::PalomirApp& app() const { return app_; }

private:
    palomir::trainer::PalomirApp& app_;
    Enqueue enqueue_;
    StudySeconds studySeconds_;
};

}  // namespace brevanto::app
