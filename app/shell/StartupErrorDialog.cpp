#include "app/shell/StartupErrorDialog.h"

#include <QMessageBox>

#include "core/db/SqlError.h"

namespace brevanto::app {

StartupError describeStartupError(const std::exception_ptr& failure, const std::string& fallbackFile) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const palomir::trainer::db::DatabaseOpenError& e) {
        return {e.path(), e.reason()};
    } catch (const std::exception& e) {
        return {fallbackFile, e.what()};
    } catch (...) {
    }
    return {fallbackFile, "unknown error"};
}

QMessageBox* makeStartupErrorDialog(const StartupError& error, const QString& languageTag) {
    const bool german = languageTag.startsWith(QStringLiteral("de"), Qt::CaseInsensitive);
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Brevanto"),
                                german ? QStringLiteral("Brevanto kann seine Datenbank nicht öffnen und wird beendet.")
                                       : QStringLiteral("Brevanto cannot open its database and will quit."));
    box->setObjectName("startupError");
    box->setTextFormat(Qt::PlainText);
    const QString file = QString::fromStdString(error.file);
    const QString reason = QString::fromStdString(error.error);
    box->setInformativeText(german ? QStringLiteral("Datei: %1\nFehler: %2\n\nDie Datei wurde nicht verändert.").arg(file, reason)
                                   : QStringLiteral("File: %1\nError: %2\n\nThe file was left as it was.").arg(file, reason));
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

}  // namespace brevanto::app
