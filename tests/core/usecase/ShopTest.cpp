/*
 * Checks buying power-ups and themes with gems. Each test sets a balance in the fixture's store,
 * runs a purchase and compares both the answer and the stored progress. A refused purchase must
 * leave the progress untouched, and a theme counts as owned once its badge id is in the list of
 * unlocked badges.
 */
#include <gtest/gtest.h>

#include "core/usecase/BuyPowerUpUseCase.h"
#include "core/usecase/BuyThemeUseCase.h"
#include "tests/core/usecase/Fixture.h"

using namespace palomir::trainer;
using namespace palomir::trainer::usecasetest;
using domain::GameState;
using domain::PowerUpKind;
using usecase::BuyPowerUpUseCase;
using usecase::BuyResult;
using usecase::BuyThemeResult;
using usecase::BuyThemeUseCase;

namespace {
struct ShopFixture : Fixture {
    BuyPowerUpUseCase buyPowerUp{state};
    BuyThemeUseCase buyTheme{state};
    // Sets the balance and also a freeze count and a badge, so the tests can see that a purchase
    // leaves unrelated progress alone. Each call resets freeze, to 1 unless told otherwise.
    void gems(int n, std::int32_t freeze = 1) {
        auto s = stored();
        s.gems = n;
        s.freeze = freeze;
        s.unlockedBadgeIds.insert("first-flight");
        setStored(s);
    }
};
}  // namespace

TEST(BuyPowerUp, PaysTheCostAndAddsOnePiece) {
    ShopFixture f;
    // Exactly the cost of one fifty, so the balance ends at 0 and the next try is refused.
    f.gems(15);
    const auto before = f.stored();
    EXPECT_EQ(f.buyPowerUp.invoke(PowerUpKind::FIFTY).get(), BuyResult::Success);
    auto after = f.stored();
    EXPECT_EQ(after.gems, 0);
    EXPECT_EQ(after.fifty, before.fifty + 1);
    EXPECT_EQ(after.freeze, before.freeze);
    EXPECT_EQ(after.unlockedBadgeIds, before.unlockedBadgeIds);
    EXPECT_EQ(f.buyPowerUp.invoke(PowerUpKind::FIFTY).get(), BuyResult::NotEnoughGems);
    EXPECT_EQ(f.stored(), after);
}

TEST(BuyPowerUp, BalanceBelowTheCostIsRefused) {
    ShopFixture f;
    f.gems(29, 2);
    const auto before = f.stored();
    EXPECT_EQ(f.buyPowerUp.invoke(PowerUpKind::FREEZE).get(), BuyResult::NotEnoughGems);
    EXPECT_EQ(f.stored(), before);
    // Two double XP pieces use up the 100 gems, 50 each. The earlier snapshot still serves for
    // doubleXp, because gems() does not change that count.
    f.gems(100);
    EXPECT_EQ(f.buyPowerUp.invoke(PowerUpKind::DOUBLE_XP).get(), BuyResult::Success);
    EXPECT_EQ(f.buyPowerUp.invoke(PowerUpKind::DOUBLE_XP).get(), BuyResult::Success);
    EXPECT_EQ(f.stored().gems, 0);
    EXPECT_EQ(f.stored().doubleXp, before.doubleXp + 2);
    EXPECT_EQ(f.buyPowerUp.invoke(PowerUpKind::DOUBLE_XP).get(), BuyResult::NotEnoughGems);
    EXPECT_EQ(usecase::toString(BuyResult::NotEnoughGems), "NotEnoughGems");
}

TEST(BuyTheme, StealthIsBoughtOnceAndAddedLast) {
    ShopFixture f;
    EXPECT_EQ(BuyThemeUseCase::STEALTH_COST(), 300);
    f.gems(299);
    EXPECT_EQ(f.buyTheme.invoke("stealth").get(), BuyThemeResult::NotEnoughGems);
    f.gems(300);
    EXPECT_EQ(f.buyTheme.invoke("stealth").get(), BuyThemeResult::Success);
    auto after = f.stored();
    EXPECT_EQ(after.gems, 0);
    EXPECT_EQ(after.unlockedBadgeIds.items().back(), "theme-stealth");
    // The balance is 0 here, so the answer shows that ownership is looked at before the price.
    EXPECT_EQ(f.buyTheme.invoke("stealth").get(), BuyThemeResult::AlreadyOwned);
    EXPECT_EQ(f.stored(), after);
}

TEST(BuyTheme, ThemesWithoutAPriceAreNotForSale) {
    ShopFixture f;
    f.gems(10000);
    const auto before = f.stored();
    for (std::string id : {"cirrus", "no-such-theme", "", "Stealth"})
        EXPECT_EQ(f.buyTheme.invoke(id).get(), BuyThemeResult::NotForSale) << id;
    EXPECT_EQ(f.stored(), before);
    // Not for sale is decided without touching the stored progress.
    f.t.exec("DROP TABLE GameStateEntity");
    EXPECT_EQ(f.buyTheme.invoke("cirrus").get(), BuyThemeResult::NotForSale);
}

TEST(BuyTheme, ConcurrentPurchasesSpendOnce) {
    ShopFixture f;
    // Enough for two purchases, so only the ownership check can stop the second one. Either call
    // may win, hence the unordered comparison, and 300 gems must remain.
    f.gems(600);
    auto a = f.buyTheme.invoke("stealth");
    auto b = f.buyTheme.invoke("stealth");
    std::multiset<BuyThemeResult> results{a.get(), b.get()};
    EXPECT_EQ(results, (std::multiset<BuyThemeResult>{BuyThemeResult::Success, BuyThemeResult::AlreadyOwned}));
    EXPECT_EQ(f.stored().gems, 300);
}

TEST(Shop, FailedStorageFailsThePurchase) {
    ShopFixture f;
    f.gems(500);
    f.t.exec("DROP TABLE UnlockedBadgeEntity");
    EXPECT_ANY_THROW(f.buyTheme.invoke("stealth").get());
    // This purchase adds no badge, yet it must fail too when the badge table is gone.
    EXPECT_ANY_THROW(f.buyPowerUp.invoke(PowerUpKind::FIFTY).get());
}
