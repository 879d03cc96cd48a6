/*
 * Builds the application, View, Fly and Help menus once and keeps their labels, enabled flags and
 * subject entries in step with the navigator. The constructor creates most actions without text
 * and ends with refresh(), which fills them in. Later refreshes come from the navigator's change
 * signal, from the Fly menu about to open, and from outside when the language changes. Clicks go
 * to the navigator or to the callbacks in Actions.
 */
#include "app/shell/MacCommands.h"

#include <QAction>
#include <QDesktopServices>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "app/shell/L.h"
#include "app/shell/MacNavigator.h"
#include "app/shell/ShellText.h"

#ifndef BREVANTO_WEBSITE_HOST
// A build may define this and the contact macro itself; both must be quoted string literals, since
// the URL functions join them to neighbouring literals.
#define BREVANTO_WEBSITE_HOST "www.brevanto.app"
#endif
#ifndef BREVANTO_CONTACT_EMAIL
#define BREVANTO_CONTACT_EMAIL "kontakt@brevanto.app"
#endif

namespace brevanto::app {
namespace {

// Menu texts treat "&" as a mnemonic marker; our texts mean it literally.
QString menuText(const QString& text) {
    QString out = text;
    // "A & B" becomes "A && B", which the menu draws as "A & B" without underlining a letter.
    out.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return out;
}

}  // namespace

QUrl MacCommands::websiteUrl() { return QUrl(QStringLiteral("https://" BREVANTO_WEBSITE_HOST "/")); }
QUrl MacCommands::contactUrl() { return QUrl(QStringLiteral("mailto:" BREVANTO_CONTACT_EMAIL)); }
QUrl MacCommands::privacyUrl() { return QUrl(QStringLiteral("https://" BREVANTO_WEBSITE_HOST "/datenschutz.html")); }

// The menu bar owns this object. The navigator is held by reference and has to outlive it.
MacCommands::MacCommands(QMenuBar* bar, MacNavigator& nav, Actions actions)
    : QObject(bar), nav_(nav), actions_(std::move(actions)) {
    // Filled in here so that the Help entries can call openUrl without a test; the other callbacks
    // may stay empty and are tested where they are used.
    if (!actions_.openUrl) actions_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };

    // The application menu: no command for a new window; settings and quit.
    appMenu_ = bar->addMenu(QStringLiteral("Brevanto"));
    settings_ = appMenu_->addAction(QString());
    settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    connect(settings_, &QAction::triggered, this, [this] { nav_.go(MacSection::settings); });
    appMenu_->addSeparator();
    quit_ = appMenu_->addAction(QString());
    quit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit_->setMenuRole(QAction::QuitRole);
    connect(quit_, &QAction::triggered, this, [this] {
        if (actions_.quit) actions_.quit();
    });

    // View: every section but settings, then the sidebar toggle.
    view_ = bar->addMenu(QString());
    for (MacSection s : mac_section::allCases()) {
        if (s == MacSection::settings) continue;
        QAction* a = view_->addAction(QString());
        auto key = mac_section::shortcut(s);
        a->setShortcut(key ? QKeySequence(QStringLiteral("Ctrl+") + QChar(*key)) : QKeySequence(Qt::Key_0));
        // The position is how refresh() and sectionAction() get back from an action to its
        // section, so it has to equal the section's index in allCases().
        a->setData(int(mac_section::position(s)));
        connect(a, &QAction::triggered, this, [this, s] { nav_.go(s); });
        sections_.push_back(a);
    }
    view_->addSeparator();
    sidebarToggle_ = view_->addAction(QString());
    sidebarToggle_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S));
    connect(sidebarToggle_, &QAction::triggered, this, [this] {
        if (actions_.toggleSidebar) actions_.toggleSidebar();
    });

    // Fly: mixed flight, the subjects of the licence, back.
    fly_ = bar->addMenu(QString());
    mixed_ = fly_->addAction(QString());
    mixed_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    connect(mixed_, &QAction::triggered, this, [this] { nav_.startMixed(); });
    fly_->addSeparator();
    // A fixed insertion point: rebuildSubjects() puts each subject before this separator, which
    // keeps them in list order between mixed flight and back.
    subjectsEnd_ = fly_->addSeparator();
    back_ = fly_->addAction(QString());
    back_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    connect(back_, &QAction::triggered, this, [this] { nav_.back(); });
    // The subjects may have changed without any navigation, so they are read again just before the
    // menu opens.
    connect(fly_, &QMenu::aboutToShow, this, &MacCommands::refresh);

    // Help: three links to the maker; never disabled.
    helpMenu_ = bar->addMenu(QString());
    QAction* site = helpMenu_->addAction(QStringLiteral(BREVANTO_WEBSITE_HOST));
    connect(site, &QAction::triggered, this, [this] { actions_.openUrl(websiteUrl()); });
    QAction* contact = helpMenu_->addAction(QString());
    connect(contact, &QAction::triggered, this, [this] { actions_.openUrl(contactUrl()); });
    QAction* privacy = helpMenu_->addAction(QString());
    connect(privacy, &QAction::triggered, this, [this] { actions_.openUrl(privacyUrl()); });
    // refresh() addresses these by index: 1 is contact, 2 is privacy. Entry 0 shows the host name
    // and needs no translation.
    help_ = {site, contact, privacy};

    connect(&nav_, &MacNavigator::changed, this, &MacCommands::refresh);
    refresh();
}

// Gives null for settings, which has no entry in the View menu; settingsAction() returns that one.
QAction* MacCommands::sectionAction(MacSection s) const {
    for (QAction* a : sections_)
        if (a->data().toInt() == int(mac_section::position(s))) return a;
    return nullptr;
}

std::string MacCommands::lang() const { return actions_.language ? actions_.language() : L::lang(); }

void MacCommands::rebuildSubjects() {
    const std::string lang = this->lang();
    std::vector<std::string> ids = actions_.subjects ? actions_.subjects() : std::vector<std::string>{};
    for (QAction* a : subjects_) {
        fly_->removeAction(a);
        // The action may be the sender of the click that led to this refresh, so it is only
        // deleted once control is back in the event loop.
        a->deleteLater();
    }
    subjects_.clear();
    for (const std::string& id : ids) {
        auto* a = new QAction(menuText(subjectName(lang, id)), fly_);
        a->setData(QString::fromStdString(id));
        connect(a, &QAction::triggered, this, [this, id] { nav_.startSubject(id); });
        fly_->insertAction(subjectsEnd_, a);
        subjects_.push_back(a);
    }
}

void MacCommands::refresh() {
    const std::string lang = this->lang();
    const bool inRound = nav_.inRound();
    settings_->setText(menuText(uiText(lang, "menu.settings") + QStringLiteral(" \u2026")));
    // A disabled action ignores its shortcut as well, so this also blocks the keys during a round.
    // Quit, the sidebar toggle and the Help links stay usable.
    settings_->setEnabled(!inRound);
    fly_->setTitle(menuText(uiText(lang, "mac.menu.fly")));
    mixed_->setText(menuText(uiText(lang, "menu.mixedFlight")));
    mixed_->setEnabled(!inRound);
    back_->setText(menuText(uiText(lang, "common.back")));
    // Going back needs a pushed page; at a section's root the path is empty.
    back_->setEnabled(!inRound && !nav_.path().empty());
    for (QAction* a : sections_) {
        MacSection s = mac_section::allCases()[std::size_t(a->data().toInt())];
        a->setText(menuText(uiText(lang, mac_section::titleKey(s))));
        a->setEnabled(!inRound);
    }
    rebuildSubjects();
    // Has to follow rebuildSubjects(), because the new actions start out enabled.
    for (QAction* a : subjects_) a->setEnabled(!inRound);
    quit_->setText(menuText(uiText(lang, "mac.menu.quit")));
    view_->setTitle(menuText(uiText(lang, "mac.menu.view")));
    sidebarToggle_->setText(menuText(uiText(lang, "mac.menu.toggleSidebar")));
    helpMenu_->setTitle(menuText(uiText(lang, "mac.menu.help")));
    help_[1]->setText(menuText(uiText(lang, "settings.contact")));
    help_[2]->setText(menuText(uiText(lang, "paywall.privacy")));
}

}  // namespace brevanto::app
