// The app's own start-up path, linked as the `brevanto` program is, up to
// its first painted main window.
#include <QApplication>

#include <cstdlib>

#include "FirstPaint.h"
#include "app/shell/AppMain.h"
#include "app/shell/MacApp.h"
#include "app/shell/PalomirAppHolder.h"

int main(int argc, char** argv) {
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    if (std::optional<int> handedOver = brevanto::app::startBrevanto(argc, argv)) return *handedOver;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    QApplication::setOrganizationDomain(QStringLiteral("palomir.trainer"));
    QApplication::setDesktopFileName(QStringLiteral("palomir.trainer.Brevanto"));
    FirstPaint watch;
    // BREVANTO_BENCH_SETTLE: the catalogue is stored before the window shows.
    // The child ends at its first paint, and the seeding a first start begins
    // is cut short with it: every later start would seed again.
    const bool settle = std::getenv("BREVANTO_BENCH_SETTLE") != nullptr;
    return brevanto::app::runBrevanto(qapp, [&watch, settle](brevanto::app::MacApp& app) {
        if (settle) brevanto::app::PalomirAppHolder::shared().app().loadQuestions(false).get();
        app.buildWindow()->installEventFilter(&watch);
    });
}
