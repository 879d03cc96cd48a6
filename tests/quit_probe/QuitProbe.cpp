// A student who opens one screen, uses it briefly and quits with Ctrl+Q, in
// the real program: `app_quit_probe <screen>`. Exit status 0 means the whole
// teardown ran cleanly.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/round/AnswerOptions.h"
#include "app/shell/AppMain.h"
#include "app/shell/MacApp.h"
#include "app/shell/MacNavigator.h"

using namespace brevanto::app;

namespace {

void quitLikeAUser(MacApp& app) {
    // When the quit was asked for, on the clock the test reads too.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("quit-asked %lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()));
    std::fflush(stdout);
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
        std::fprintf(stderr, "usage: app_quit_probe launch|round|<section id>\n");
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
        else if (screen == "home") nav.go(MacSection::cockpit);
        else if (auto section = mac_section::fromRawValue(screen)) nav.go(*section);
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
