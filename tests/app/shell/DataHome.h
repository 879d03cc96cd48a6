/*
 * Redirects XDG_DATA_HOME to a temporary folder and puts the earlier state back at the end; the
 * variable is process-wide, so create the object before the code that reads it.
 */
#pragma once
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>
#include <string>

namespace brevanto::app::testing {

// Points the core's data folder at a throwaway one for the test's life.
class DataHome {
public:
    DataHome() {
        const char* old = std::getenv("XDG_DATA_HOME");
        // Copied before setenv, which may invalidate the pointer from getenv.
        if (old) saved_ = old;
        setenv("XDG_DATA_HOME", dir_.path().toUtf8().constData(), 1);
    }
    ~DataHome() {
        if (saved_) setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;
    std::string dbPath() const { return dir_.path().toStdString() + "/palomir.trainer.Brevanto/palomir.db"; }
    std::string folder() const { return dir_.path().toStdString() + "/palomir.trainer.Brevanto"; }

private:
    QTemporaryDir dir_;
    // Empty means the variable was unset, so the destructor removes it.
    std::optional<std::string> saved_;
};

}  // namespace brevanto::app::testing
