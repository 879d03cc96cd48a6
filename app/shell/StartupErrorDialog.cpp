/*
 * Turns the exception that stopped the start into plain data, then into a message box. The two
 * steps meet only in StartupError, so the wording depends on its database flag and the language,
 * not on exception types.
 */
#include "app/shell/StartupErrorDialog.h"

#include <QMessageBox>

#include "core/db/SqlError.h"

namespace brevanto::app {

StartupError describeStartupError(const std::exception_ptr& failure, const std::string& fallbackFile) {
    try {
        // An exception_ptr cannot be inspected directly, so it is thrown again to let the handlers
        // sort it by type. They are tried from top to bottom, so the database types must stay
        // ahead of std::exception. A null pointer throws nothing and ends at the last return.
        if (failure) std::rethrow_exception(failure);
    } catch (const palomir::trainer::db::DatabaseOpenError& e) {
        return {e.path(), e.reason(), true};
    } catch (const palomir::trainer::db::SqlError& e) {
        return {fallbackFile, e.what(), true};
    } catch (const std::exception& e) {
        return {fallbackFile, e.what(), false};
    } catch (...) {
    }
    return {fallbackFile, "unknown error", false};
}

QMessageBox* makeStartupErrorDialog(const StartupError& error, const QString& languageTag) {
    // "de", "de_AT" and "DE-de" all count as German.
    const bool german = languageTag.startsWith(QStringLiteral("de"), Qt::CaseInsensitive);
    const QString file = QString::fromStdString(error.file);
    const QString reason = QString::fromStdString(error.error);
    QString text, details;
    if (error.database) {
        text = german ? QStringLiteral("Brevanto kann seine Datenbank nicht öffnen und wird beendet.")
                      : QStringLiteral("Brevanto cannot open its database and will quit.");
        // The two-argument arg() replaces both places in one pass, so a "%2" inside the file name
        // stays as it is.
        details = german ? QStringLiteral("Datei: %1\nFehler: %2\n\nDie Datei wurde nicht verändert.").arg(file, reason)
                         : QStringLiteral("File: %1\nError: %2\n\nThe file was left as it was.").arg(file, reason);
    } else {
        text = german ? QStringLiteral("Brevanto konnte nicht starten und wird beendet.")
                      : QStringLiteral("Brevanto could not start and will quit.");
        details = german ? QStringLiteral("Fehler: %1").arg(reason) : QStringLiteral("Error: %1").arg(reason);
    }
    // The box has no parent, so showing and deleting it falls to the caller.
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Brevanto"), text);
    box->setObjectName("startupError");
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(details);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

}  // namespace brevanto::app
