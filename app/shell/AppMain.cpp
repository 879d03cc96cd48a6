#include "app/shell/AppMain.h"

#include <QLocale>
#include <QMessageBox>
#include <QTimer>

#include <exception>

#include "app/platform/AppLog.h"
#include "app/shell/DatabaseCheck.h"
#include "app/shell/MacApp.h"
#include "app/shell/PalomirAppHolder.h"
#include "app/shell/StartupErrorDialog.h"
#include "core/data/DriverFactory.h"

namespace brevanto::app {

int runBrevanto(QApplication& qapp, const std::function<void(MacApp&)>& shown) {
    // The core first: when it cannot start, nothing else may touch it.
    try {
        PalomirAppHolder::shared();
    } catch (...) {
        StartupError error =
            describeStartupError(std::current_exception(), palomir::trainer::data::DriverFactory().databasePath());
        logFailure("PalomirAppHolder", "start", error.file + ": " + error.error);
        QMessageBox* box = makeStartupErrorDialog(error, QLocale::system().name());
        box->exec();
        delete box;
        return 1;
    }
    int rc = 0;
    {
        MacApp app;
        QWidget* window = app.buildWindow();
        window->show();
        // Once the first screen is up: a damaged file stops all writing.
        QTimer::singleShot(0, window, [window] { checkDatabaseInBackground(window); });
        if (shown) shown(app);
        rc = qapp.exec();
    }
    // The screens are gone; now the core, while everything it uses still lives.
    PalomirAppHolder::shutdown();
    return rc;
}

}  // namespace brevanto::app
