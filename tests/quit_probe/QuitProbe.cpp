// A student who opens one screen, uses it briefly and quits with Ctrl+Q, in
// the real program: `app_quit_probe <screen>`. Exit status 0 means the whole
// teardown ran cleanly.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <string>

#include "app/round/AnswerOptions.h"
#include "app/shell/AppMain.h"
#include "app/shell/MacApp.h"
#include "app/shell/MacNavigator.h"

using namespace brevanto::app;

namespace {

void quitLikeAUser(MacApp& app) {
    // The menu's quit command, as Ctrl+Q reaches it.
    for (QAction* a : app.window()->findChildren<QAction*>()) {
        if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q)) {
            a->trigger();
            return;
        }
    }
    app.requestQuit();
}

void answerFirstOption(MacApp& app) {
    for (OptionButton* b : app.window()->findChildren<OptionButton*>()) {
        if (b->isVisible() && b->isEnabled()) {
            b->click();
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: app_quit_probe launch|home|statistics|round|settings|shop|logbook|radio\n");
        return 2;
    }
    const std::string screen = argv[1];
    if (std::optional<int> handedOver = startBrevanto(argc, argv)) return *handedOver;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    QApplication::setOrganizationDomain(QStringLiteral("palomir.trainer"));
    QApplication::setDesktopFileName(QStringLiteral("palomir.trainer.Brevanto"));
    return runBrevanto(qapp, [screen](MacApp& app) {
        MacNavigator& nav = app.nav();
        int quitAfter = 1500;
        // At once: before the first frame, with the start-up workers and the
        // key warm-up still to run.
        if (screen == "launch") quitAfter = 0;
        else if (screen == "statistics") nav.go(MacSection::statistics);
        else if (screen == "settings") nav.go(MacSection::settings);
        else if (screen == "shop") nav.go(MacSection::shop);
        else if (screen == "logbook") nav.go(MacSection::logbook);
        else if (screen == "radio") nav.go(MacSection::radio);
        else if (screen == "round") {
            nav.startMixed();
            // Mid-way: one question answered, the next one not yet.
            QTimer::singleShot(1500, &app, [&app] { answerFirstOption(app); });
            quitAfter = 2500;
        }
        QTimer::singleShot(quitAfter, &app, [&app] { quitLikeAUser(app); });
        // Whatever happens, the probe ends.
        QTimer::singleShot(120000, qApp, [] { QCoreApplication::exit(3); });
    });
}
