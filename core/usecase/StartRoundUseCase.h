#pragma once
// Builds the first round state from the stored catalogue: a subject round or
// the mixed flight for the selected licence, or a radio round over one area.
// Recent mistakes come first, then a random pick of the rest.
#include <memory>
#include <optional>
#include <string>

#include "core/data/GameStateRepository.h"
#include "core/data/QuestionRepository.h"
#include "core/domain/Round.h"
#include "core/usecase/QuestionKeyReader.h"
#include "core/util/Random.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::usecase {

class StartRoundUseCase {
public:
    static constexpr std::int32_t RECENT_MISTAKES = 20;
    static constexpr std::size_t FALLBACK_BELOW = 2;

    // `keys` is optional: with it the pool is read as light rows and only the
    // chosen questions are decoded; the round is the same either way.
    StartRoundUseCase(std::shared_ptr<data::QuestionRepository> questions,
                      std::shared_ptr<data::GameStateRepository> state, std::shared_ptr<RandomSource> random,
                      std::shared_ptr<QuestionKeyReader> keys = nullptr);

    // `subject` none is the mixed flight. Fails with ArgumentError
    // "Question pool is empty — did the seed run?" when nothing is left.
    async::Future<domain::RoundState> invoke(std::optional<domain::Subject> subject, domain::RoundConfig config,
                                             std::optional<std::string> license);
    // `areaId` none is the whole certificate. Fails with ArgumentError
    // "Radio pool is empty — license=<licence> area=<area or null>".
    async::Future<domain::RoundState> forRadioArea(std::optional<std::string> areaId, std::string license,
                                                   domain::RoundConfig config);

private:
    // What a start works on; every start holds it until its future completes.
    struct Parts;
    std::shared_ptr<Parts> parts_;
};

// The first round state over chosen questions and the stock at the start.
domain::RoundState firstRound(std::optional<domain::Subject> subject, std::vector<domain::Question> questions,
                              const domain::RoundConfig& config, const domain::GameState& snapshot);

}  // namespace palomir::trainer::usecase
