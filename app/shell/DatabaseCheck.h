#pragma once
#include <QString>

#include <string>

class QMessageBox;
class QWidget;

namespace brevanto::app {

// The warning shown when the database file turned out damaged: writing has
// stopped and the file is left as it is.
QMessageBox* makeDatabaseDamagedDialog(const std::string& file, const std::string& problem, const std::string& lang,
                                       QWidget* parent = nullptr);

// Runs the core's quick check of the database in the background and, when
// it fails, logs it and shows the warning over `window`.
void checkDatabaseInBackground(QWidget* window);

}  // namespace brevanto::app
