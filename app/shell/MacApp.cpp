#include "app/shell/MacApp.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>

#include "app/design/QVFont.h"
#include "app/shell/MacAppDelegate.h"
#include "app/shell/MacCommands.h"
#include "app/shell/MacContentView.h"
#include "app/shell/MacNavigator.h"
#include "app/shell/PalomirAppHolder.h"
#include "core/domain/LicenseCatalog.h"
#include "core/domain/Subject.h"

namespace brevanto::app {

void MacMainWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    emit closeRequested();
}

MacApp::MacApp(QObject* parent) : QObject(parent), nav_(std::make_unique<MacNavigator>()) {
    delegate_ = new MacAppDelegate([]() -> CoreFacade& { return PalomirAppHolder::shared().app(); }, this);
    terminate_ = [] { QCoreApplication::quit(); };
    MacFonts::registerFonts();
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // Quitting goes through requestQuit, so the sync grace applies to the last window too.
        gui->setQuitOnLastWindowClosed(false);
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive) delegate_->applicationDidBecomeActive();
            else if (state == Qt::ApplicationInactive) delegate_->applicationDidResignActive();
        });
    }
}

MacApp::~MacApp() { delete window_; }

MacMainWindow* MacApp::buildWindow() {
    if (window_) return window_;
    window_ = new MacMainWindow();
    window_->setObjectName("main");
    window_->setWindowTitle(QStringLiteral("Brevanto"));
    content_ = new MacContentView(*nav_, PalomirAppHolder::shared().app(), window_);
    window_->setCentralWidget(content_);
    MacCommands::Actions actions;
    actions.quit = [this] { requestQuit(); };
    actions.toggleSidebar = [this] { content_->toggleSidebar(); };
    actions.subjects = &MacApp::menuSubjects;
    commands_ = new MacCommands(window_->menuBar(), *nav_, actions);
    window_->resize(1280, 840);
    connect(window_, &MacMainWindow::closeRequested, this, [this] {
        if (delegate_->applicationShouldTerminateAfterLastWindowClosed()) requestQuit();
    });
    return window_;
}

void MacApp::requestQuit() {
    if (quitPending_) return;
    quitPending_ = true;
    auto reply = delegate_->applicationShouldTerminate([this](bool ok) {
        if (ok && terminate_) terminate_();
    });
    if (reply == MacAppDelegate::TerminateReply::now && terminate_) terminate_();
}

// Stands in for the home screen's subject list until it lands.
std::vector<std::string> MacApp::menuSubjects() {
    namespace domain = palomir::trainer::domain;
    std::optional<ShellSettings> s = PalomirAppHolder::shared().app().settingsState();
    std::optional<std::string_view> license;
    if (s) license = s->selectedLicense;
    const auto& all = domain::subjectEntries();
    std::vector<domain::Subject> order(all.begin(), all.end());
    std::vector<std::string> out;
    for (domain::Subject subject : domain::LicenseCatalog::subjectsFor(license, order))
        out.emplace_back(domain::storageId(subject));
    return out;
}

}  // namespace brevanto::app
