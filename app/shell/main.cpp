#include <QApplication>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include <exception>

#include "app/platform/AppLog.h"
#include "core/data/DriverFactory.h"
#include "app/shell/MacApp.h"
#include "app/shell/PalomirAppHolder.h"
#include "app/shell/StartupErrorDialog.h"
#include "app/shell/DatabaseCheck.h"

int main(int argc, char** argv) {
    using namespace brevanto::app;
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevanto"));
    QApplication::setOrganizationDomain(QStringLiteral("palomir.trainer"));
    QApplication::setDesktopFileName(QStringLiteral("palomir.trainer.Brevanto"));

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
    QWidget* window = app.buildWindow();
    window->show();
    // Once the first screen is up: a damaged file stops all writing.
    QTimer::singleShot(0, window, [window] { checkDatabaseInBackground(window); });
    return qapp.exec();
}
