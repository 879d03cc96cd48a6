#pragma once
// Shop purchases with the in-game currency. Check and change run inside one
// update of the stored progress, so one balance is never spent twice.
#include <cstdint>
#include <memory>
#include <string>

#include "core/data/GameStateRepository.h"
#include "core/domain/PowerUps.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::usecase {

enum class BuyResult { Success, NotEnoughGems };
std::string toString(BuyResult r);

class BuyPowerUpUseCase {
public:
    explicit BuyPowerUpUseCase(std::shared_ptr<data::GameStateRepository> state);

    // One more piece of `kind` for its cost; a balance equal to the cost is enough.
    async::Future<BuyResult> invoke(domain::PowerUpKind kind);

private:
    std::shared_ptr<data::GameStateRepository> state_;
};

}  // namespace palomir::trainer::usecase
