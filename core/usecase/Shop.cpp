/*
 * Spends gems on power-ups and themes. A purchase is one transform given to the state repository's
 * update: it checks the balance of the state it receives and returns either that state unchanged
 * or a copy with the gems taken and the item added, so payment and goods change together. The
 * outcome leaves the transform through a shared value, read once the update is done.
 */
#include "core/design/BrandTokens.h"
#include "core/usecase/BuyPowerUpUseCase.h"
#include "core/usecase/BuyThemeUseCase.h"
#include "core/usecase/Chain.h"

namespace palomir::trainer::usecase {

using domain::GameState;

std::string toString(BuyResult r) { return r == BuyResult::Success ? "Success" : "NotEnoughGems"; }

std::string toString(BuyThemeResult r) {
    switch (r) {
    case BuyThemeResult::Success: return "Success";
    case BuyThemeResult::AlreadyOwned: return "AlreadyOwned";
    case BuyThemeResult::NotEnoughGems: return "NotEnoughGems";
    case BuyThemeResult::NotForSale: return "NotForSale";
    }
    return "NotForSale";
}

BuyPowerUpUseCase::BuyPowerUpUseCase(std::shared_ptr<data::GameStateRepository> state) : state_(std::move(state)) {}

async::Future<BuyResult> BuyPowerUpUseCase::invoke(domain::PowerUpKind kind) {
    // Written only by the transform, which the repository runs exactly once.
    auto outcome = std::make_shared<BuyResult>(BuyResult::Success);
    auto done = state_->update([kind, outcome](const GameState& s) {
        const std::int32_t price = domain::cost(kind);
        // A balance equal to the price is enough: 50 gems against a price of 50 leave 0.
        if (s.gems < price) {
            *outcome = BuyResult::NotEnoughGems;
            return s;
        }
        GameState n = s;
        n.gems = s.gems - price;
        return n.withPowerUps(s.powerUps().adjusted(kind, +1));
    });
    return chain::keeping(chain::then(done, [outcome](const GameState&) { return *outcome; }), state_);
}

std::int32_t BuyThemeUseCase::STEALTH_COST() {
    return design::BrandTokens::Themes::priceOf(design::BrandTokens::Themes::Stealth().id);
}

BuyThemeUseCase::BuyThemeUseCase(std::shared_ptr<data::GameStateRepository> state) : state_(std::move(state)) {}

async::Future<BuyThemeResult> BuyThemeUseCase::invoke(std::string themeId) {
    const auto& prices = design::BrandTokens::Themes::themePrices();
    auto it = prices.find(themeId);
    // A listed price below 1 counts as not for sale, so such a theme is never given away and the
    // state is not touched.
    if (it == prices.end() || it->second < 1) return async::readyFuture(BuyThemeResult::NotForSale);
    const std::int32_t price = it->second;
    // Owned themes are kept among the unlocked badge ids under this prefix; another prefix would
    // make themes already bought look unowned.
    const std::string unlockId = "theme-" + themeId;
    auto outcome = std::make_shared<BuyThemeResult>(BuyThemeResult::Success);
    auto done = state_->update([price, unlockId, outcome](const GameState& s) {
        // Ownership is tested before the balance, so an owner with 0 gems gets AlreadyOwned and
        // nobody pays twice.
        if (s.unlockedBadgeIds.contains(unlockId)) {
            *outcome = BuyThemeResult::AlreadyOwned;
            return s;
        }
        if (s.gems < price) {
            *outcome = BuyThemeResult::NotEnoughGems;
            return s;
        }
        GameState n = s;
        n.gems = s.gems - price;
        n.unlockedBadgeIds.insert(unlockId);
        return n;
    });
    return chain::keeping(chain::then(done, [outcome](const GameState&) { return *outcome; }), state_);
}

}  // namespace palomir::trainer::usecase
