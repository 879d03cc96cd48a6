#pragma once
#include <QString>

#include <exception>
#include <string>

class QMessageBox;

namespace brevanto::app {

// What stopped the start: the file concerned and the error text. Only a
// failure of the database is put to the student as one.
struct StartupError {
    std::string file;
    std::string error;
    bool database = true;
};

// Names the file and the error of a failed core start; a database failure
// that names its own file wins over `fallbackFile`.
StartupError describeStartupError(const std::exception_ptr& failure, const std::string& fallbackFile);

// The one dialog shown before quitting; German on a German desktop, else English.
QMessageBox* makeStartupErrorDialog(const StartupError& error, const QString& languageTag);

}  // namespace brevanto::app
