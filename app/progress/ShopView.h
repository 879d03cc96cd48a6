#pragma once
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/progress/ProgressCore.h"
#include "core/domain/PowerUps.h"

class QScrollArea;

namespace brevanto::app {

class GameStateObserver;
class ParallaxDrifter;
class QVButton;
class QVText;
class QVWrapText;
using WrapText = QVWrapText;

// What the shop shows for one game state; pure.
struct ShopModel {
    using GameState = palomir::trainer::domain::GameState;
    using PowerUpKind = palomir::trainer::domain::PowerUpKind;

    static std::int32_t balance(const std::optional<GameState>& s) { return s ? s->gems : 0; }
    static std::int32_t stock(const std::optional<GameState>& s, PowerUpKind kind) {
        return s ? s->powerUps().count(kind) : 0;
    }
    static bool affordable(const std::optional<GameState>& s, PowerUpKind kind);
    static bool stealthOwned(const std::optional<GameState>& s);
    static bool stealthAffordable(const std::optional<GameState>& s, std::int32_t stealthCost);
    // "⛽ 30"
    static QString priceText(std::int32_t amount);
};

// The shop: three power-ups bought one piece at a time and the Stealth theme
// bought once, with the Avgas balance in the header. Every rule of a purchase
// lives in the core's use cases; the screen calls them and re-reads the state.
class ShopView : public QWidget {
    Q_OBJECT
public:
    using PowerUpKind = palomir::trainer::domain::PowerUpKind;

    ShopView(ProgressCore core, std::function<void()> onBack, QWidget* parent = nullptr);
    ~ShopView() override;

    const std::array<PowerUpKind, 3>& kinds() const { return kinds_; }
    std::int32_t stealthCost() const { return stealthCost_; }

    GameStateObserver& observer() const { return *observer_; }
    QVButton* backButton() const { return back_; }
    QVButton* backLink() const { return backLink_; }
    QWidget* balancePill() const { return balance_; }
    QString balanceText() const;
    QVButton* buyButton(PowerUpKind kind) const;
    QVText* stockText(PowerUpKind kind) const;
    QVButton* stealthBuyButton() const { return stealthBuy_; }
    QWidget* stealthOwnedPill() const { return stealthOwned_; }
    QString stealthDescription() const;
    QScrollArea* scrollArea() const { return scroll_; }
    // The line under the heading that tells why a purchase did not happen.
    WrapText* purchaseMessage() const { return message_; }
    bool buying() const { return buying_; }

    // The on-show task: analytics event, then one refresh (also run by tests).
    void opened();
    void buyPowerUp(PowerUpKind kind);
    void buyStealth();

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void refresh();
    void showOutcome(const char* key);
    QWidget* powerUpCard(PowerUpKind kind, int index);
    QWidget* stealthCard();

    ProgressCore core_;
    std::function<void()> onBack_;
    GameStateObserver* observer_;
    std::array<PowerUpKind, 3> kinds_;
    std::int32_t stealthCost_;
    std::string lang_;

    ParallaxDrifter* sky_;
    QVButton* back_;
    QVText* title_;
    QWidget* balance_;
    QScrollArea* scroll_;
    std::array<QVButton*, 3> buy_{};
    std::array<QVText*, 3> stock_{};
    QVButton* stealthBuy_;
    QWidget* stealthOwned_;
    WrapText* stealthDesc_;
    QVButton* backLink_;
    WrapText* message_ = nullptr;
    bool buying_ = false;
};

}  // namespace brevanto::app
