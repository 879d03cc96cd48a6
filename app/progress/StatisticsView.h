#pragma once
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/progress/ProgressCore.h"
#include "core/design/Argb.h"
#include "core/design/ThemeTokens.h"
#include "core/domain/Stats.h"

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class QLayout;

namespace brevanto::app {

class GameStateObserver;
class ParallaxDrifter;
class QVButton;
class QVWidgetCard;
class RatingBadgeView;

// The statistics section's root: ten cards over the answer history and the
// game state, below a header with the rank badge and a chart/table switch.
// It never navigates itself; the back button calls onBack.
class StatisticsView : public QWidget {
    Q_OBJECT
public:
    using DayPoint = palomir::trainer::domain::DayPoint;
    using SubjectPoint = palomir::trainer::domain::SubjectPoint;
    using RhythmCell = palomir::trainer::domain::RhythmCell;
    using CoveragePoint = palomir::trainer::domain::CoveragePoint;

    struct Callbacks {
        std::function<void()> onBack;
        std::function<void()> onShop;  // held; nothing on this screen calls it
    };

    StatisticsView(ProgressCore core, Callbacks callbacks, QWidget* parent = nullptr);
    ~StatisticsView() override;

    // Screen state.
    const std::vector<DayPoint>& activity() const { return activity_; }
    const std::vector<std::optional<float>>& rolling() const { return rolling_; }
    const std::vector<SubjectPoint>& bySubject() const { return bySubject_; }
    const std::vector<SubjectPoint>& comparison() const { return comparison_; }
    const std::vector<RhythmCell>& rhythm() const { return rhythm_; }
    const std::vector<CoveragePoint>& coverage() const { return coverage_; }
    std::int32_t badgeCount() const { return badgeCount_; }
    std::int32_t historyCount() const { return historyCount_; }
    bool loaded() const { return loaded_; }
    bool asTable() const { return asTable_; }
    bool loading() const { return loading_ || averagesPending_; }
    bool averagesPending() const { return averagesPending_; }
    bool showsEmptyState() const { return loaded_ && historyCount_ == 0; }

    GameStateObserver& observer() const { return *observer_; }
    QVButton* backButton() const { return back_; }
    QVButton* tableButton() const { return table_; }
    RatingBadgeView* ratingBadge() const { return badge_; }
    // The disc behind the header's rating badge: the theme's card, soft ink or text ink, the first
    // that stands 3:1 from the rating's colour, so a silver or a khaki badge never fades into a
    // light sky.
    static palomir::trainer::design::Argb badgeBackdrop(const palomir::trainer::design::ThemeTokens& theme,
                                                         palomir::trainer::design::Argb ratingColour);
    QScrollArea* scrollArea() const { return scroll_; }
    // The cards in column order (empty while the empty state shows).
    std::vector<QVWidgetCard*> cards() const;
    QWidget* emptyState() const { return empty_; }

    // Runs the load (the screen starts it each time it is shown).
    void load();
    // Rebuilds the cards from the state now (normally coalesced after changes).
    void rebuild();

protected:
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void scheduleRebuild();
    void refreshHeader();
    void finishLoad();

    QWidget* overviewCard();
    QWidget* thisWeekCard();
    QWidget* streakCard();
    QWidget* coverageCard();
    QWidget* dailyGoalCard();
    QWidget* activityCard();
    QWidget* subjectMixCard();
    QWidget* comparisonCard();
    QWidget* rhythmCard();
    QWidget* rankCard();
    QWidget* buildEmptyState();

    ProgressCore core_;
    Callbacks cb_;
    GameStateObserver* observer_;
    std::vector<DayPoint> activity_;
    std::vector<std::optional<float>> rolling_;
    std::vector<SubjectPoint> bySubject_;
    std::vector<SubjectPoint> comparison_;
    std::vector<RhythmCell> rhythm_;
    std::vector<CoveragePoint> coverage_;
    std::int32_t badgeCount_ = 0;
    std::int32_t historyCount_ = 0;
    bool loaded_ = false;
    bool asTable_ = false;
    bool loading_ = false;
    bool averagesPending_ = false;
    std::string lang_;

    ParallaxDrifter* sky_;
    QVButton* back_;
    QVButton* table_;
    RatingBadgeView* badge_;
    QWidget* badgeDisc_;
    QScrollArea* scroll_;
    QWidget* content_;
    QLayout* contentLayout_;
    QWidget* empty_ = nullptr;
    std::vector<QVWidgetCard*> cards_;
    QTimer rebuildSoon_;
    QTimer languagePoll_;
};

}  // namespace brevanto::app
