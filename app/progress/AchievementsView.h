#pragma once
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/progress/ProgressCore.h"
#include "core/domain/Badge.h"

class QScrollArea;
class QVBoxLayout;

namespace brevanto::app {

class GameStateObserver;
class ParallaxDrifter;
class QVButton;
class QVText;

// The logbook's figures for one game state; pure.
struct AchievementsModel {
    using GameState = palomir::trainer::domain::GameState;
    using Badge = palomir::trainer::domain::Badge;

    static bool unlocked(const std::optional<GameState>& s, const Badge& badge);
    static double rowOpacity(bool unlocked) { return unlocked ? 1.0 : 0.4; }
    // The emblem fades with rowOpacity; the name and description keep full strength, so that with
    // the locked card's own fade they still read at 4.5:1 in every theme (at 0.4 they could not).
    static double textOpacity(bool) { return 1.0; }
    static constexpr double kLockedCardOpacity = 0.85;
    // Listed badges held; owned themes and unknown ids do not count.
    static int unlockedCount(const std::optional<GameState>& s, const std::vector<Badge>& badges);
    // "3/10"
    static QString countText(const std::optional<GameState>& s, const std::vector<Badge>& badges);
    // Share of the bar, 0 … 1 (target below 2 divides by 1).
    static double fraction(std::int32_t current, std::int32_t target);
    // "c/t" with c held at the target.
    static QString progressLabel(std::int32_t current, std::int32_t target);
};

// The logbook: every badge with its emblem, name and description, and for a
// locked badge its progress. Reads only; polls through its own observer.
class AchievementsView : public QWidget {
    Q_OBJECT
public:
    using Badge = palomir::trainer::domain::Badge;

    AchievementsView(ProgressCore core, std::function<void()> onBack, std::vector<Badge> allBadges,
                     QWidget* parent = nullptr);
    ~AchievementsView() override;

    const std::vector<Badge>& allBadges() const { return allBadges_; }
    GameStateObserver& observer() const { return *observer_; }
    QVButton* backButton() const { return back_; }
    QVText* countLabel() const { return count_; }
    QScrollArea* scrollArea() const { return scroll_; }
    // The rows in list order.
    const std::vector<QWidget*>& rows() const { return rows_; }

    void rebuild();

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QWidget* row(const Badge& badge, bool unlocked);

    ProgressCore core_;
    std::function<void()> onBack_;
    GameStateObserver* observer_;
    std::vector<Badge> allBadges_;
    std::string lang_;

    ParallaxDrifter* sky_;
    QVButton* back_;
    QVText* title_;
    QVText* count_;
    QScrollArea* scroll_;
    QWidget* list_;
    class CardColumn* listLayout_;
    std::vector<QWidget*> rows_;
};

}  // namespace brevanto::app
