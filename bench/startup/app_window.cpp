// The app's own start-up path, linked as the `brevanto` program is, up to
// its first painted main window.
#include <QApplication>

#include "FirstPaint.h"
#include "app/shell/AppMain.h"
#include "app/shell/MacApp.h"

int main(int argc, char** argv) {
    qputenv("QT_LOGGING_RULES", "*.warning=false");
    if (std::optional<int> handedOver = brevanto::app::startBrevanto(argc, argv)) return *handedOver;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    QApplication::setOrganizationDomain(QStringLiteral("palomir.trainer"));
    QApplication::setDesktopFileName(QStringLiteral("palomir.trainer.Brevanto"));
    FirstPaint watch;
    return brevanto::app::runBrevanto(qapp, [&watch](brevanto::app::MacApp& app) {
        app.buildWindow()->installEventFilter(&watch);
    });
}
