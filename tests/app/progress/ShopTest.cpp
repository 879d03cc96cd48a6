/*
 * Checks the shop from its plain rules on a GameState up to a shown screen that is clicked and
 * bought from. A purchase goes from the button to the fake core, which changes its own state; the
 * view then reads the state again, and the tests look at buttons, texts and recorded theme
 * switches. The balance has to be in the fake before the view is built. Because answers arrive
 * through the event loop, checks follow a waitFor on a condition or a settle().
 */
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "ProgressFixture.h"
#include "app/design/QVPressStyle.h"
#include "app/home/GameStateObserver.h"
#include "app/progress/ProgressText.h"
#include "app/progress/ShopView.h"

using namespace progresstest;
namespace pt = brevanto::app::progress_text;

namespace {

// The fake is declared before the view and so is destroyed after it, which the callbacks held by
// the view depend on.
struct ShopScreen {
    FakeCore fake;
    std::unique_ptr<ShopView> view;
    int backs = 0;

    void open(int gems) {
        fake.state.gems = gems;
        view = std::make_unique<ShopView>(fake.core(), [this] { ++backs; });
        view->resize(1280, 840);
        view->show();
        // The state arrives after the view is shown, and the buttons depend on it. A failed ASSERT
        // here leaves open() but not the test that called it.
        ASSERT_TRUE(waitFor([&] { return view->observer().state().has_value(); }));
        settle();
    }
    bool enabled(PowerUpKind k) const { return view->buyButton(k)->isEnabled(); }
    // Click, then wait for the re-read that follows every purchase.
    void click(QAbstractButton* b) {
        // Counted before the click, so a re-read that comes at once is not missed.
        const int before = fake.snapshots;
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return fake.snapshots > before; }));
        settle();
    }
};

}  // namespace

TEST(ShopModel, AffordabilityAndOwnership) {
    // Without a state the rules answer as for an empty purse: balance 0, nothing affordable,
    // nothing owned, no stock.
    std::optional<GameState> none;
    EXPECT_EQ(ShopModel::balance(none), 0);
    EXPECT_FALSE(ShopModel::affordable(none, PowerUpKind::FIFTY));
    EXPECT_FALSE(ShopModel::stealthOwned(none));
    EXPECT_EQ(ShopModel::stock(none, PowerUpKind::FREEZE), 0);

    GameState s;
    s.gems = 15;
    EXPECT_TRUE(ShopModel::affordable(s, PowerUpKind::FIFTY));  // equal balance affords it
    s.gems = 14;
    EXPECT_FALSE(ShopModel::affordable(s, PowerUpKind::FIFTY));
    s.gems = 100000;
    s.unlockedBadgeIds.insert("theme-stealth");
    EXPECT_TRUE(ShopModel::stealthOwned(s));
    // Plenty of gems, but an owned theme does not count as affordable, so it cannot be bought
    // twice.
    EXPECT_FALSE(ShopModel::stealthAffordable(s, 300));
    EXPECT_EQ(ShopModel::priceText(1234567), QStringLiteral("\u26FD 1234567"));  // no digit grouping
}

TEST(ShopView, BalanceDecidesWhichButtonsWork) {
    ShopScreen s;
    // 40 gems cover the freeze at 30 and the fifty at 15, but not double XP at 50 or the theme at
    // 300.
    s.open(40);
    EXPECT_EQ(s.view->stealthCost(), 300);
    EXPECT_TRUE(s.enabled(PowerUpKind::FREEZE));
    EXPECT_TRUE(s.enabled(PowerUpKind::FIFTY));
    EXPECT_FALSE(s.enabled(PowerUpKind::DOUBLE_XP));
    EXPECT_FALSE(s.view->stealthBuyButton()->isEnabled());
    EXPECT_TRUE(s.view->balancePill()->isVisible());
    EXPECT_EQ(s.view->balanceText(), "40 " + pt::ui("DE", "result.avgas"));
    ASSERT_EQ(s.fake.events.size(), 1u);
    EXPECT_EQ(s.fake.events[0].first, "shop_opened");
    EXPECT_EQ(s.fake.events[0].second, (std::map<std::string, std::string>{{"source", "shop"}}));
}

TEST(ShopView, DisabledPricePillIsDrawnFaded) {
    ShopScreen s;
    s.open(29);  // one below the freeze price
    auto* freeze = s.view->buyButton(PowerUpKind::FREEZE);
    auto* fifty = s.view->buyButton(PowerUpKind::FIFTY);
    ASSERT_FALSE(freeze->isEnabled());
    ASSERT_TRUE(fifty->isEnabled());
    // Renders the button without its window background onto a transparent image, so the alpha read
    // back comes from the button's own painting. The fill is needed because a new QImage holds
    // undefined pixels.
    const auto edgeAlpha = [](QWidget* w) {
        QImage img(w->size(), QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        w->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
        return qAlpha(img.pixel(w->width() / 2, 3));  // inside the capsule, clear of the text
    };
    EXPECT_EQ(edgeAlpha(fifty), 255);
    // 0.4 of 255 is 102, so alphas from 99 to 105 pass.
    EXPECT_NEAR(edgeAlpha(freeze), 0.4 * 255, 3);
}

TEST(ShopView, BuyingAPowerUpReReadsTheState) {
    ShopScreen s;
    s.open(15);
    const int stock = s.fake.state.fifty;
    s.click(s.view->buyButton(PowerUpKind::FIFTY));
    // 15 gems minus the price of 15 leaves 0, which is why every buy button is off below.
    EXPECT_EQ(s.view->observer().state()->gems, 0);
    EXPECT_EQ(s.view->stockText(PowerUpKind::FIFTY)->text(),
              pt::ui("DE", "shop.stock") + ": " + QString::number(stock + 1));
    for (auto k : s.view->kinds()) EXPECT_FALSE(s.enabled(k));
    EXPECT_FALSE(s.view->stealthBuyButton()->isEnabled());
}

TEST(ShopView, FailedPurchaseChangesNothingAndStillReReads) {
    ShopScreen s;
    s.open(100);
    s.fake.failBuy = true;
    // click() waits for a higher snapshot count, so this also proves that a failed purchase is
    // followed by a re-read.
    s.click(s.view->buyButton(PowerUpKind::FREEZE));
    EXPECT_EQ(s.view->observer().state()->gems, 100);
    EXPECT_TRUE(s.enabled(PowerUpKind::FREEZE));
    // Called directly because 100 gems do not reach the 300 for the theme. The fake fails before
    // it compares prices, so this too ends as a failure.
    s.view->buyStealth();
    settle(100);
    EXPECT_TRUE(s.fake.themesSet.empty());
    EXPECT_EQ(s.view->observer().state()->gems, 100);
}

// A double click buys once: the second click finds the first purchase
// still running.
TEST(ShopView, ADoubleClickBuysOnce) {
    ShopScreen s;
    s.open(100);
    s.fake.holdBuy = true;
    auto* freeze = s.view->buyButton(PowerUpKind::FREEZE);
    QTest::mouseClick(freeze, Qt::LeftButton);
    QTest::mouseDClick(freeze, Qt::LeftButton);
    // A running power-up purchase blocks the theme purchase as well, so the count stays at 1.
    s.view->buyStealth();
    EXPECT_EQ(s.fake.buys, 1);
    EXPECT_TRUE(s.view->buying());
    s.fake.heldBuy.setValue(BuyResult::Success);
    ASSERT_TRUE(waitFor([&] { return !s.view->buying(); }));
    // The held promise is used up, so the next purchase has to go through the fake's normal rules.
    // The held one took no gems, and 100 still pay for the freeze.
    s.fake.holdBuy = false;
    s.click(freeze);
    EXPECT_EQ(s.fake.buys, 2);
}

// What did not happen is said: not enough Avgas, already owned, a failure.
TEST(ShopView, PurchasesThatDidNotHappenSaySo) {
    ShopScreen s;
    s.open(20);
    EXPECT_FALSE(s.view->purchaseMessage()->isVisible());
    s.view->buyPowerUp(PowerUpKind::DOUBLE_XP);  // 50 with 20 in hand
    ASSERT_TRUE(waitFor([&] { return s.view->purchaseMessage()->isVisible(); }));
    EXPECT_EQ(s.view->purchaseMessage()->text(), pt::ui("DE", "shop.error.notEnough"));
    s.click(s.view->buyButton(PowerUpKind::FIFTY));  // bought: the line goes
    EXPECT_FALSE(s.view->purchaseMessage()->isVisible());
    // Changed behind the view's back: its last read says the theme is not owned, so the refusal
    // has to come from the purchase itself.
    s.fake.state.unlockedBadgeIds.insert("theme-stealth");
    s.view->buyStealth();
    ASSERT_TRUE(waitFor([&] { return s.view->purchaseMessage()->isVisible(); }));
    EXPECT_EQ(s.view->purchaseMessage()->text(), pt::ui("DE", "shop.error.alreadyOwned"));
    EXPECT_TRUE(s.fake.themesSet.empty());
    s.fake.failBuy = true;
    s.view->buyPowerUp(PowerUpKind::FIFTY);
    // Waits for the text and not for visibility, since the message of the purchase before may
    // still be showing.
    ASSERT_TRUE(waitFor([&] { return s.view->purchaseMessage()->text() == pt::ui("DE", "shop.error.failed"); }));
}

TEST(ShopView, StealthPurchaseSwitchesTheThemeOnlyOnSuccess) {
    ShopScreen s;
    s.open(300);
    EXPECT_EQ(s.view->stealthDescription(), pt::ui("DE", "shop.stealthDesc"));
    EXPECT_FALSE(s.view->stealthOwnedPill()->isVisible());
    s.click(s.view->stealthBuyButton());
    EXPECT_EQ(s.fake.themesSet, (std::vector<std::string>{"stealth"}));
    EXPECT_EQ(s.view->observer().state()->gems, 0);
    EXPECT_TRUE(s.view->stealthOwnedPill()->isVisible());
    EXPECT_FALSE(s.view->stealthBuyButton()->isVisible());
    EXPECT_EQ(s.view->stealthDescription(), pt::ui("DE", "shop.unlocked"));

    // Already owned (bought elsewhere meanwhile): the theme stays as it is.
    s.fake.themesSet.clear();
    // The button is hidden by now, so the purchase is started directly; the fake answers
    // AlreadyOwned.
    s.view->buyStealth();
    settle(100);
    EXPECT_TRUE(s.fake.themesSet.empty());
}

TEST(ShopView, OwnedStealthShowsTheCheckWhateverTheBalance) {
    ShopScreen s;
    s.fake.state.unlockedBadgeIds.insert("theme-stealth");
    s.open(5000);
    EXPECT_TRUE(s.view->stealthOwnedPill()->isVisible());
    EXPECT_FALSE(s.view->stealthBuyButton()->isVisible());
}

TEST(ShopView, BackControls) {
    ShopScreen s;
    s.open(0);
    QTest::mouseClick(s.view->backButton(), Qt::LeftButton);
    QTest::mouseClick(s.view->backLink(), Qt::LeftButton);
    EXPECT_EQ(s.backs, 2);
}

TEST(ShopView, PurchaseStillLandsWhenTheScreenIsGone) {
    FakeCore fake;
    fake.state.gems = 300;
    auto view = std::make_unique<ShopView>(fake.core(), [] {});
    view->show();
    ASSERT_TRUE(waitFor([&] { return view->observer().state().has_value(); }));
    settle();
    view->buyStealth();
    // Destroyed before the test runs the event loop again, so the theme switch must not need the
    // view.
    view.reset();
    settle(100);
    EXPECT_EQ(fake.themesSet, (std::vector<std::string>{"stealth"}));
    EXPECT_EQ(fake.state.gems, 0);
}
