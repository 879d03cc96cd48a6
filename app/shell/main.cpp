#include <QApplication>
#include <QLocale>
#include <QMessageBox>

#include <exception>

#include "app/platform/AppLog.h"
#include "core/data/DriverFactory.h"
#include "app/shell/MacApp.h"
#include "app/shell/PalomirAppHolder.h"
#include "app/shell/StartupErrorDialog.h"
#include "core/data/sync/SyncLog.h"

int main(int argc, char** argv) {
    using namespace brevanto::app;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    QApplication::setOrganizationDomain(QStringLiteral("palomir.trainer"));
    QApplication::setDesktopFileName(QStringLiteral("palomir.trainer.Brevanto"));

    // The sync reports what it handles by itself (a retried database failure,
    // an answer the server refused) in the app's log.
    palomir::trainer::data::sync::setSyncLogSink([](std::string_view line) { logLine(line); });

    // The core first: when it cannot start, nothing else may touch it.
    try {
        PalomirAppHolder::shared();
    } catch (...) {
        StartupError error = describeStartupError(std::current_exception(), palomir::trainer::data::DriverFactory().databasePath());
        logFailure("PalomirAppHolder", "start", error.file + ": " + error.error);
        QMessageBox* box = makeStartupErrorDialog(error, QLocale::system().name());
        box->exec();
        delete box;
        return 1;
    }
    MacApp app;
    app.buildWindow()->show();
    return qapp.exec();
}
