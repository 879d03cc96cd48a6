#pragma once
// Spends one power-up during a learn round: fifty-fifty removes two wrong
// options of the current question, double flight time arms the rest of the
// round. The stored stock is lowered before the new round comes back.
#include <memory>

#include "core/data/GameStateRepository.h"
#include "core/domain/PowerUps.h"
#include "core/domain/Round.h"
#include "core/util/Random.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::usecase {

class UsePowerUpUseCase {
public:
    UsePowerUpUseCase(std::shared_ptr<data::GameStateRepository> state, std::shared_ptr<RandomSource> random);

    // The round unchanged when the power-up cannot be used (exam round, no
    // current question, FREEZE, none left, already used here); nothing stored.
    async::Future<domain::RoundState> invoke(const domain::RoundState& round, domain::PowerUpKind kind);

private:
    async::Future<void> persistDecrement(domain::PowerUpKind kind);

    std::shared_ptr<data::GameStateRepository> state_;
    std::shared_ptr<RandomSource> random_;
};

}  // namespace palomir::trainer::usecase
