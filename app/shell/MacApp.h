#pragma once
#include <QMainWindow>
#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace brevanto::app {

class CommunityRegeln;

class MacAppDelegate;
class MacCommands;
class MacContentView;
class MacNavigator;

// The one main window ("main"): the content view and the menu bar. Closing
// it asks the application to quit.
class MacMainWindow : public QMainWindow {
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* e) override;
};

// The program's frame: the navigator, the delegate, the fonts, the window.
class MacApp : public QObject {
    Q_OBJECT
public:
    explicit MacApp(QObject* parent = nullptr);
    ~MacApp() override;

    // Builds the window; its content is the first use of the core.
    MacMainWindow* buildWindow();

    MacNavigator& nav() const { return *nav_; }
    MacAppDelegate& delegate() const { return *delegate_; }
    MacMainWindow* window() const { return window_; }
    MacContentView* content() const { return content_; }
    MacCommands* commands() const { return commands_; }

    // Every way of quitting ends here; a second request while one waits is ignored.
    void requestQuit();
    bool quitPending() const { return quitPending_; }
    // What quitting finally does; QCoreApplication::quit unless replaced.
    void setTerminator(std::function<void()> terminate) { terminate_ = std::move(terminate); }
    // Told once, when a quit is first asked for (before any grace time).
    void setQuitRequested(std::function<void()> hook) { quitRequested_ = std::move(hook); }

    // The subjects of the selected licence, as storage ids, in menu order.
    static std::vector<std::string> menuSubjects();
    // The bundled fonts, registered once per process; a second caller waits
    // for the first (start-up runs it before the core is joined).
    static void registerFontsOnce();

private:
    void installScreenSources();

    // Who accepted the community rules: one store for the hub and the
    // comments of the round screen.
    std::shared_ptr<CommunityRegeln> communityRules_;

    std::unique_ptr<MacNavigator> nav_;
    MacAppDelegate* delegate_;
    MacMainWindow* window_ = nullptr;
    MacContentView* content_ = nullptr;
    MacCommands* commands_ = nullptr;
    bool quitPending_ = false;
    std::function<void()> terminate_;
    std::function<void()> quitRequested_;
};

}  // namespace brevanto::app
