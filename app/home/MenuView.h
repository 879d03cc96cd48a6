#pragma once
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/home/HomeCore.h"
#include "core/domain/Subject.h"
#include "core/usecase/RadioAreas.h"

class QScrollArea;
class QVBoxLayout;

namespace brevanto::app {

class AngemeldetAls;
class CategoryPager;
class GameStateObserver;
class HomeCompassView;
class HomePager;
class HomeStageView;
class PageDots;
class QVButton;
class QuickActionButton;
class RadioPager;
class StageAeroplane;

// The root of the cockpit section: signed-in header, status bar, the pager of
// the licence's subjects (or of the radio areas) over the stage picture, and
// the ways to the rest of the product. It never navigates itself: every
// control calls one of the shell's callbacks.
class MenuView : public QWidget {
    Q_OBJECT
public:
    using Subject = palomir::trainer::domain::Subject;
    using Area = palomir::trainer::domain::RadioAreas::Area;

    struct Callbacks {
        std::function<void(Subject)> onSelectCategory;
        std::function<void()> onMixedFlight, onShop, onAchievements, onCommunity, onFlightPath, onSettings,
            onStatistics, onTopics;
        std::function<void(const std::string& slug)> onOpenTopic;
        std::function<void()> onRadio;
        std::function<void(const std::string& license, const std::optional<std::string>& areaId)> onRadioArea;
    };

    static constexpr int kLoadIntervalMs = 2000;

    MenuView(HomeCore core, Callbacks callbacks, QWidget* parent = nullptr);
    ~MenuView() override;

    // Screen state.
    int page() const { return page_; }
    void setPage(int page);
    const std::vector<Subject>& subjects() const { return subjects_; }
    const std::vector<Area>& radioAreas() const { return radioAreas_; }
    const std::optional<std::string>& radioLizenz() const { return radioLizenz_; }
    qreal scrollY() const { return scrollY_; }
    Subject stageSubject() const;
    // What of the stage the solid part of the sheet hides now (stage coordinates).
    QRegion stageCover() const;
    HomeStageView* stage() const { return stage_; }
    // The light aircraft over the stage, laid out clear of the status bar
    // and the pager's arrows, scrolled or not.
    QWidget* aeroplane() const;

    GameStateObserver& observer() const { return *observer_; }
    HomePager* pager() const;
    CategoryPager* categoryPager() const { return categoryPager_; }
    RadioPager* radioPager() const { return radioPager_; }
    PageDots* pageDots() const { return dots_; }
    AngemeldetAls* header() const { return header_; }
    QWidget* statusBand() const;  // the status-bar button, or the empty band
    QScrollArea* scrollArea() const { return scroll_; }
    QVButton* mixedFlightBox() const { return mixed_; }
    QVButton* radioBox() const { return radio_; }
    QVButton* communityBox() const { return community_; }
    QVButton* topicsLink() const { return topics_; }
    QVButton* teaserRow() const { return teaser_; }
    const std::vector<QuickActionButton*>& quickActions() const { return quick_; }
    bool loading() const { return loadTimer_.isActive() || passRunning_; }

    // One pass of the loading task now (tests; the task runs it every 2 s).
    void loadPass();

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildPager();
    void placeAeroplane();
    void refreshFromState();
    void prepareStage();
    void refreshLower();
    void relabel();
    void finishPass(const std::optional<std::string>& license, std::vector<Area> areas, bool settle);
    void scheduleNextPass();
    void onRadioStart(const std::string& areaId);

    HomeCore core_;
    Callbacks cb_;
    GameStateObserver* observer_;
    int page_ = 0;
    qreal scrollY_ = 0;
    std::vector<Subject> subjects_;
    std::vector<Area> radioAreas_;
    std::optional<std::string> radioLizenz_;
    std::string shownLang_;

    HomeStageView* stage_;
    StageAeroplane* plane_;
    QWidget* sheet_ = nullptr;
    QWidget* columnWrap_;
    AngemeldetAls* header_;
    QVButton* statusButton_;
    QWidget* emptyBand_;
    QScrollArea* scroll_;
    QVBoxLayout* pagerSlot_;
    CategoryPager* categoryPager_ = nullptr;
    RadioPager* radioPager_ = nullptr;
    HomeCompassView* compass_;
    PageDots* dots_;
    QVButton* teaser_;
    QVButton* topics_;
    QVButton* mixed_;
    QVButton* radio_;
    QVButton* community_;
    std::vector<QuickActionButton*> quick_;
    QTimer loadTimer_;
    QTimer settingsPoll_;
    bool active_ = false;
    bool passRunning_ = false;
};

}  // namespace brevanto::app
