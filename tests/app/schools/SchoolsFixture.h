/*
 * Shared tools for the schools tests: a location source under the test's control, a temporary
 * directory file, builders for its JSON, a loader that waits, and a picture writer. The store is
 * one shared object, so a test that changes its file has to reset it before loading and put both
 * back afterwards. DirectoryFile does this by its lifetime; tests that call setFileForTesting
 * themselves do it by hand.
 */
#pragma once
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <deque>
#include <string>
#include <vector>

#include "../WaitFor.h"
#include "app/platform/PositionSource.h"
#include "app/schools/FlightSchoolStore.h"
#include "app/schools/SchoolsEnvironment.h"

namespace schoolstest {

using namespace brevanto::app;
using Status = LocationSource::Status;

// A location service whose answers the test gives.
class FakeSource : public LocationSource {
public:
    // Writing this directly changes the status silently; decide also tells the delegate.
    Status status = Status::notDetermined;
    int authorizationAsks = 0;
    int locationAsks = 0;
    Status authorizationStatus() const override { return status; }
    // Requests are only counted. Nothing comes back until the test calls decide, deliver or fail.
    void requestWhenInUseAuthorization() override { ++authorizationAsks; }
    void requestLocation() override { ++locationAsks; }
    void setDesiredAccuracyMeters(double m) override { accuracy = m; }
    double accuracy = 0;

    void decide(Status s) {
        // Set before the delegate is told, so that a delegate asking for the status in its
        // callback reads the new one.
        status = s;
        if (delegate_) delegate_->didChangeAuthorization();
    }
    void deliver(std::vector<Coordinate> locations) {
        if (delegate_) delegate_->didUpdateLocations(locations);
    }
    void fail(const std::string& e) {
        if (delegate_) delegate_->didFail(e);
    }
};

// Writes a directory file and points the store at it, fresh for each test.
class DirectoryFile {
public:
    explicit DirectoryFile(const std::string& json) {
        path_ = dir_.filePath("flightschools.json");
        QFile f(path_);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray::fromStdString(json));
        // Closed first, so that the whole text is on disk before the store can read it.
        f.close();
        FlightSchoolStore::setFileForTesting(path_);
        FlightSchoolStore::shared().resetForTesting();
    }
    // Being in the destructor, this also runs when a failed ASSERT leaves the test early. The
    // store is turned away from the file before dir_ deletes it.
    ~DirectoryFile() {
        FlightSchoolStore::setFileForTesting(std::nullopt);
        FlightSchoolStore::shared().resetForTesting();
    }
    QString path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Values are pasted in without escaping, so quotes or backslashes in them would break the JSON. A
// position is written only if both numbers are given, and extra has to bring its own leading
// comma.
inline std::string schoolJson(const std::string& id, const std::string& name, const std::string& city,
                              const std::string& country, const std::string& kind, std::optional<double> lat = {},
                              std::optional<double> lon = {}, const std::string& extra = {}) {
    std::string s = R"({"id":")" + id + R"(","n":")" + name + R"(","c":")" + city + R"(","k":")" + country +
                    R"(","t":")" + kind + "\"";
    if (lat && lon) s += ",\"g\":[" + std::to_string(*lat) + "," + std::to_string(*lon) + "]";
    return s + extra + "}";
}

// The total follows the list, so two schools give "total":2. The countries with their counts and
// the 42 contacts are fixed and need not match the schools.
inline std::string directoryJson(const std::vector<std::string>& schools,
                                 const std::string& countries = R"([{"code":"AT","n":1},{"code":"CH","n":2},{"code":"DE","n":3}])") {
    std::string list;
    for (const auto& s : schools) list += (list.empty() ? "" : ",") + s;
    return R"({"generated":"2026-11-30","total":)" + std::to_string(schools.size()) +
           R"(,"withContact":42,"countries":)" + countries + R"(,"schools":[)" + list + "]}";
}

// Loads the store from the current test file and waits for it.
inline bool loadStore() {
    auto& store = FlightSchoolStore::shared();
    store.loadIfNeeded();
    // False after a failed load as well as when the wait runs out; didFail tells the two apart.
    return apptest::waitFor([&] { return !store.isLoading(); }, 10000) && store.isLoaded();
}

inline void shoot(QWidget* w, const QString& name) {
    const QString dir = QStringLiteral(BREVANTO_BINARY_DIR "/shots");
    QDir().mkpath(dir);
    // Twice the size with a pixel ratio of 2 gives sharp pictures: a widget of 1028 by 840 becomes
    // 2056 by 1680 pixels.
    QImage img(w->size() * 2, QImage::Format_ARGB32);
    img.setDevicePixelRatio(2);
    // A new QImage holds undefined pixels, so it is filled before the widget draws over it.
    img.fill(Qt::black);
    w->render(&img);
    EXPECT_TRUE(img.save(dir + "/" + name + ".png")) << name.toStdString();
}

}  // namespace schoolstest
