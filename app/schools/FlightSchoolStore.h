#pragma once
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/schools/FlightSchoolDirectory.h"

namespace brevanto::app {

using palomir::trainer::data::Coordinate;
using palomir::trainer::data::FlightSchool;
using palomir::trainer::data::FlightSchoolDatabase;
using palomir::trainer::data::FlightSchoolDirectory;

// The process-wide directory. Loads the file once, off the GUI thread, and
// installs it on the GUI thread; a failed load is tried again on the next
// call. Everything else runs on the GUI thread.
class FlightSchoolStore : public QObject {
    Q_OBJECT
public:
    static FlightSchoolStore& shared();

    bool isLoading() const { return isLoading_; }
    bool isLoaded() const { return isLoaded_; }
    bool didFail() const { return didFail_; }
    const FlightSchoolDatabase& db() const;
    // Keeps the schools of a query alive however long a screen holds them.
    std::shared_ptr<const FlightSchoolDirectory> directory() const { return directory_; }

    // Returns at once while loaded or loading; else loads and calls `done`
    // on the GUI thread once the result is installed.
    void loadIfNeeded(std::function<void()> done = {});

    const FlightSchool* school(const std::string& id) const;
    std::vector<const FlightSchool*> query(const std::string& text, const std::string& country, const std::string& kind,
                                           bool onlyContact, std::optional<Coordinate> origin) const;

    // The file read: a "flightschools.json" in the app's data folder wins
    // over the built-in one, so a real register export can be dropped in.
    static QString dataFolderFile();
    static QString builtInFile();
    static QString fileToRead();

    // Tests: read this file instead, and forget what was loaded.
    static void setFileForTesting(std::optional<QString> path);
    void resetForTesting();

signals:
    // One of the three flags changed.
    void changed();

private:
    FlightSchoolStore() = default;
    void install(std::shared_ptr<const FlightSchoolDirectory> d);

    bool isLoading_ = false;
    bool isLoaded_ = false;
    bool didFail_ = false;
    std::shared_ptr<const FlightSchoolDirectory> directory_;
    std::vector<std::function<void()>> waiting_;
    int generation_ = 0;
};

}  // namespace brevanto::app
