/*
 * Chooses between the reminder run, an early end with the code that startBrevanto() returns, and
 * the normal window run. The first two return before a QApplication exists.
 */
#include <QApplication>

#include "app/platform/ReminderEntry.h"
#include "app/shell/AppMain.h"

int main(int argc, char** argv) {
    using namespace brevanto::app;
    // A reminder timer ran us: show it and leave, no window.
    if (isNotifyEntry(argc, argv)) return runNotifyEntry(argc, argv);
    if (std::optional<int> handedOver = startBrevanto(argc, argv)) return *handedOver;
    QApplication qapp(argc, argv);
    // The application's identity is set before runBrevanto(), because Qt derives settings and data
    // paths from it.
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    QApplication::setOrganizationDomain(QStringLiteral("palomir.trainer"));
    QApplication::setDesktopFileName(QStringLiteral("palomir.trainer.Brevanto"));
    return runBrevanto(qapp);
}
