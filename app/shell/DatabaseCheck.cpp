/*
 * Asks the core to check its database and, when the answer carries a problem text, logs it and
 * opens a warning over the given window. The result arrives through deliverOnGui, because the
 * dialog may only be built on the GUI thread. The dialog builder takes everything it shows as
 * arguments, so it needs no core.
 */
#include "app/shell/DatabaseCheck.h"

#include <QMessageBox>
#include <QWidget>

#include "app/platform/AppLog.h"
#include "app/shell/GuiDelivery.h"
#include "app/shell/L.h"
#include "app/shell/PalomirAppHolder.h"
#include "app/shell/ShellText.h"
#include "core/data/DriverFactory.h"

namespace brevanto::app {

QMessageBox* makeDatabaseDamagedDialog(const std::string& file, const std::string& problem, const std::string& lang,
                                       QWidget* parent) {
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Brevanto"), uiText(lang, "app.databaseDamaged"),
                                QMessageBox::Ok, parent);
    box->setObjectName("databaseDamaged");
    // Path and problem text are inserted as they come; plain text keeps a "<" in them from being
    // read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(uiText(lang, "app.databaseDamagedFile").arg(QString::fromStdString(file)) + "\n" +
                            uiText(lang, "app.databaseDamagedProblem").arg(QString::fromStdString(problem)) + "\n\n" +
                            uiText(lang, "app.databaseDamagedAdvice"));
    return box;
}

void checkDatabaseInBackground(QWidget* window) {
    deliverOnGui(window, PalomirAppHolder::shared().app().checkDatabase(),
                 [window](const palomir::trainer::async::Outcome<std::optional<std::string>>& o) {
                     // Nothing is shown when the check itself failed or found no problem.
                     if (!o.ok() || !o.value()) return;
                     logFailure("DatabaseCheck", "quick_check", *o.value());
                     QMessageBox* box = makeDatabaseDamagedDialog(palomir::trainer::data::DriverFactory().databasePath(),
                                                                  *o.value(), L::lang(), window);
                     // open() returns at once and nobody keeps the pointer, so the box has to free
                     // itself when closed.
                     box->setAttribute(Qt::WA_DeleteOnClose);
                     box->open();
                 });
}

}  // namespace brevanto::app
