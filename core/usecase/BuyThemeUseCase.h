#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/data/GameStateRepository.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::usecase {

enum class BuyThemeResult { Success, AlreadyOwned, NotEnoughGems, NotForSale };
std::string toString(BuyThemeResult r);

class BuyThemeUseCase {
public:
    // Price of the Stealth theme, read from the theme catalogue on each call.
    static std::int32_t STEALTH_COST();

    explicit BuyThemeUseCase(std::shared_ptr<data::GameStateRepository> state);

    // A theme without a price (or below 1) is NotForSale without touching the
    // progress; ownership is checked before the balance.
    async::Future<BuyThemeResult> invoke(std::string themeId);

private:
    std::shared_ptr<data::GameStateRepository> state_;
};

}  // namespace palomir::trainer::usecase
