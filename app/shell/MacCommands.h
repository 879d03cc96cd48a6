#pragma once
#include <QObject>
#include <QUrl>

#include <functional>
#include <string>
#include <vector>

#include "app/shell/MacSection.h"

class QAction;
class QMenu;
class QMenuBar;

namespace brevanto::app {

class MacNavigator;

// The menu bar: settings and quit, one item per section (Ctrl+1 … Ctrl+9),
// the Fly menu that starts rounds and goes back, and the Help links. Every
// navigation item is disabled, and its operation refused, while a round is
// on screen. Labels and the subject list follow each navigator change.
class MacCommands : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> quit;
        std::function<void()> toggleSidebar;
        // The subjects of the selected licence, as storage ids, in menu order.
        std::function<std::vector<std::string>()> subjects;
        std::function<void(const QUrl&)> openUrl;  // default: the desktop's handler
        // The language of the menus; default: the core's display language.
        std::function<std::string()> language;
    };

    MacCommands(QMenuBar* bar, MacNavigator& nav, Actions actions);

    QAction* settingsAction() const { return settings_; }
    QAction* quitAction() const { return quit_; }
    QAction* mixedFlightAction() const { return mixed_; }
    QAction* backAction() const { return back_; }
    QAction* sectionAction(MacSection s) const;
    const std::vector<QAction*>& sectionActions() const { return sections_; }
    const std::vector<QAction*>& subjectActions() const { return subjects_; }
    const std::vector<QAction*>& helpActions() const { return help_; }
    QMenu* flyMenu() const { return fly_; }
    QMenu* viewMenu() const { return view_; }
    QMenu* helpMenu() const { return helpMenu_; }
    QAction* sidebarToggleAction() const { return sidebarToggle_; }

    static QUrl websiteUrl();
    static QUrl contactUrl();
    static QUrl privacyUrl();

    // Relabels everything and recomputes the enabled flags and subjects.
    void refresh();

private:
    std::string lang() const;
    void rebuildSubjects();

    MacNavigator& nav_;
    Actions actions_;
    QMenu* appMenu_;
    QMenu* view_;
    QMenu* fly_;
    QMenu* helpMenu_;
    QAction* settings_;
    QAction* quit_;
    QAction* mixed_;
    QAction* subjectsEnd_;
    QAction* back_;
    QAction* sidebarToggle_;
    std::vector<QAction*> sections_;
    std::vector<QAction*> subjects_;
    std::vector<QAction*> help_;
};

}  // namespace brevanto::app
