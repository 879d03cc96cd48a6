#pragma once
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/shell/MacSection.h"
#include "app/shell/Route.h"

class QPropertyAnimation;
class QSplitter;
class QStackedWidget;

namespace palomir::trainer {
class PalomirApp;
}

namespace brevanto::app {

class AuthStateObserver;
class PalomirAppRoundCore;
class RoundResults;
class CoreFacade;
class MacNavigator;
class MacSidebar;
class SettingsObserver;
class DesktopNotificationCenter;
class DesktopStudyCalendar;
class FlightSchoolsView;

// The window's content: the sidebar beside the current section's stack.
// Owns the observers every screen shares, sets the theme of the whole
// window and hides the sidebar while a round is on screen.
class CommunityRegeln;

// The user defaults' file, where the community rules' acceptance is kept.
QString communityRulesPath();

class MacContentView : public QWidget {
    Q_OBJECT
public:
    enum class Columns { all, detailOnly };

    MacContentView(MacNavigator& nav, CoreFacade& core, QWidget* parent = nullptr);
    ~MacContentView() override;

    Columns columns() const { return columns_; }
    // Who accepted the community rules, shared by every community screen
    // (the user defaults' file unless the app hands in its own store).
    const std::shared_ptr<CommunityRegeln>& communityRules() const { return communityRules_; }
    void setCommunityRules(std::shared_ptr<CommunityRegeln> rules) { communityRules_ = std::move(rules); }
    // The split view's own sidebar toggle.
    void toggleSidebar();

    MacSidebar* sidebar() const { return sidebar_; }
    // The window's settings mirror, shared with the settings screen: what it
    // publishes (a language or theme picked there) shows everywhere at once.
    SettingsObserver& settings() const { return *settingsObserver_; }
    AuthStateObserver& authObserver() const { return *authObserver_; }
    // The screen on top of the shown stack, and the whole stack bottom first.
    QWidget* currentScreen() const;
    const std::vector<QWidget*>& stackScreens() const { return pages_; }

    // The root screen of a section and the screen of a pushed route, with
    // every callback wired to the navigator.
    QWidget* root(MacSection s);
    QWidget* destination(const Route& r);

protected:
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::shared_ptr<CommunityRegeln> communityRules_;
    void startServices();
    void syncDetail();
    void applyRoundRule();
    void applyTheme();
    void setColumns(Columns c, bool animated);
    void finishColumns();
    FlightSchoolsView* flightSchools(std::function<void()> onBack);

    MacNavigator& nav_;
    CoreFacade& core_;
    std::unique_ptr<AuthStateObserver> authObserver_;
    // Present only over the real core facade.
    palomir::trainer::PalomirApp* palomirApp_ = nullptr;
    std::unique_ptr<PalomirAppRoundCore> roundCore_;
    std::unique_ptr<RoundResults> roundResults_;
    std::shared_ptr<DesktopNotificationCenter> notifications_;
    std::shared_ptr<DesktopStudyCalendar> studyCalendar_;
    std::unique_ptr<SettingsObserver> settingsObserver_;
    Columns columns_ = Columns::all;
    std::optional<bool> lastInRound_;
    bool shownOnce_ = false;
    bool servicesStarted_ = false;

    QSplitter* split_;
    MacSidebar* sidebar_;
    QStackedWidget* detail_;
    QPropertyAnimation* sidebarAnim_;
    int sidebarWidth_ = 252;

    std::optional<MacSection> shownSection_;
    std::vector<Route> shownPath_;
    std::vector<QWidget*> pages_;  // root first
};

}  // namespace brevanto::app
