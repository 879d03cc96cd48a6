#include "app/shell/MacApp.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPointer>

#include <mutex>

#include "app/community/CommentsSheet.h"
#include "app/design/QVFont.h"
#include "app/design/ShellStyle.h"
#include "app/home/MenuSubjects.h"
#include "app/round/RoundEnvironment.h"
#include "app/scenes/BurstEffect.h"
#include "app/scenes/ParallaxDrifter.h"
#include "app/scenes/SceneMotion.h"
#include "app/settings/SettingsObserver.h"
#include "app/shell/L.h"
#include "app/community/CommunityRegeln.h"
#include "app/shell/MacAppDelegate.h"
#include "app/shell/MacCommands.h"
#include "app/shell/MacContentView.h"
#include "app/shell/MacNavigator.h"
#include "app/shell/PalomirAppCoreFacade.h"
#include "app/shell/PalomirAppHolder.h"
#include "app/shell/TopicsWiring.h"
#include "core/domain/Subject.h"

namespace brevanto::app {

void MacMainWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    emit closeRequested();
}

MacApp::MacApp(QObject* parent) : QObject(parent), nav_(std::make_unique<MacNavigator>()) {
    communityRules_ = std::make_shared<CommunityRegeln>(communityRulesPath());
    delegate_ = new MacAppDelegate([]() -> CoreFacade& { return PalomirAppHolder::shared().app(); }, this);
    terminate_ = [] { QCoreApplication::quit(); };
    installScreenSources();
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
    // The first widget needs them; start-up may still be registering them.
    registerFontsOnce();
    // Before the menu bar: its extension icon is read through this style.
    ShellStyle::install();
    window_ = new MacMainWindow();
    window_->setObjectName("main");
    window_->setWindowTitle(QStringLiteral("Brevanto"));
    content_ = new MacContentView(*nav_, PalomirAppHolder::shared().app(), window_);
    content_->setCommunityRules(communityRules_);
    window_->setCentralWidget(content_);
    MacCommands::Actions actions;
    actions.quit = [this] { requestQuit(); };
    actions.toggleSidebar = [this] { content_->toggleSidebar(); };
    actions.subjects = &MacApp::menuSubjects;
    SettingsObserver* settings = &content_->settings();
    actions.language = [settings] { return settings->displayLanguage(); };
    commands_ = new MacCommands(window_->menuBar(), *nav_, actions);
    // The menus follow a language picked on the settings screen at once.
    connect(settings, &SettingsObserver::changed, commands_, [this](SettingsObserver::Field f) {
        if (f == SettingsObserver::Field::displayLanguage) commands_->refresh();
    });
    window_->resize(1280, 840);
    connect(window_, &MacMainWindow::closeRequested, this, [this] {
        if (delegate_->applicationShouldTerminateAfterLastWindowClosed()) requestQuit();
    });
    return window_;
}

void MacApp::requestQuit() {
    if (quitPending_) return;
    quitPending_ = true;
    if (quitRequested_) quitRequested_();
    auto reply = delegate_->applicationShouldTerminate([this](bool ok) {
        if (ok && terminate_) terminate_();
    });
    if (reply == MacAppDelegate::TerminateReply::now && terminate_) terminate_();
}

void MacApp::registerFontsOnce() {
    static std::once_flag once;
    // The family list is read inside the once too: Qt fills its font
    // database on that first read, and a family lookup on another thread
    // meanwhile (the first widget's font probe) reads it half-filled and
    // crashes. A caller that comes second waits until it is whole.
    std::call_once(once, [] {
        MacFonts::registerFonts();
        QFontDatabase::families();
    });
}

std::vector<std::string> MacApp::menuSubjects() {
    std::vector<std::string> out;
    for (auto subject : MenuSubjects::forSelectedLicense())
        out.emplace_back(palomir::trainer::domain::storageId(subject));
    return out;
}

// What the neighbouring screens read of the app around them, installed once.
void MacApp::installScreenSources() {
    MenuSubjects::setSettingsSource([]() -> std::optional<ShellSettings> {
        return PalomirAppHolder::shared().app().settingsState();
    });
    RoundEnvironment::setLanguageSource([] { return L::lang(); });
    QVFont::setLanguageSource([] { return L::lang(); });
    // Question pictures come from the backend the app is pointed at.
    RoundEnvironment::setBackendUrlSource([] { return PalomirAppHolder::shared().supabaseUrl(); });
    installTopicSources();
    RoundEnvironment::setBackgroundMotionSource([] {
        std::optional<ShellSettings> s = PalomirAppHolder::shared().app().settingsState();
        return s ? s->backgroundMotion : std::string(ShellSettings::MOTION_OFF);
    });
    // Both layers read the motion level when built; a round screen is built afresh each time.
    RoundEnvironment::setBackdropFactory([](QWidget* parent) -> QWidget* {
        auto* sky = new ParallaxDrifter(parent);
        sky->setBackgroundMotion(backgroundMotionFromText(RoundEnvironment::backgroundMotion()));
        return sky;
    });
    // The explanation panel's comments row opens the community's sheet.
    RoundEnvironment::setCommentsOpener([rules = communityRules_](QWidget* host, const std::string& questionId) -> QDialog* {
        auto& holder = PalomirAppHolder::shared();
        auto* facade = dynamic_cast<PalomirAppCoreFacade*>(&holder.app());
        if (!facade) return nullptr;
        return presentCommentsSheet(host, CommunityCore::fromFacade(facade->app(), holder.supabaseUrl(), rules), questionId);
    });
    RoundEnvironment::setBurstFactory([](QWidget* overlayParent) -> RoundEnvironment::BurstLayer {
        QPointer<BurstEffect> burst = new BurstEffect(overlayParent);
        burst->setGeometry(overlayParent->rect());
        burst->setBackgroundMotion(backgroundMotionFromText(RoundEnvironment::backgroundMotion()));
        burst->show();
        return [burst](const RoundEnvironment::BurstParams& p) {
            if (!burst) return;
            burst->setGeometry(burst->parentWidget()->rect());
            burst->raise();
            burst->setParticlePalette(p.palette.isEmpty() ? BurstEffect::defaultPalette() : p.palette);
            burst->setParticleCount(p.particleCount);
            burst->setDurationMs(p.durationMs);
            burst->setTriggerKey(p.triggerKey);
        };
    });
}

}  // namespace brevanto::app
