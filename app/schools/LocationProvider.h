#pragma once
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/PositionSource.h"

namespace brevanto::app {

using palomir::trainer::data::Coordinate;

// One position of the student per request, asking for access first when the
// student has not decided yet. A request that brings nothing within 30 s
// ends as a failure. Lives as long as the screen that owns it.
class LocationProvider : public QObject, private LocationSource::Delegate {
    Q_OBJECT
public:
    // Without a source, the desktop's (QtPositioning).
    explicit LocationProvider(std::unique_ptr<LocationSource> source = {}, QObject* parent = nullptr);
    ~LocationProvider() override;

    std::optional<Coordinate> coordinate() const { return coordinate_; }
    bool isResolving() const { return isResolving_; }
    bool isDenied() const { return isDenied_; }
    bool isAuthorized() const { return isAuthorized_; }
    bool fixPending() const { return fixPending_; }
    // The last request ended without a position (no location service, no
    // fix in time); a new request or a position clears it.
    bool failed() const { return failed_; }

    void requestOnce();

    static constexpr int kTimeoutMs = 30000;
    void setTimeoutForTesting(int ms) { timeout_.setInterval(ms); }

signals:
    void changed();

private:
    void applyStatus(LocationSource::Status s);
    void endRequest();
    void didChangeAuthorization() override;
    void didUpdateLocations(const std::vector<Coordinate>& locations) override;
    void didFail(const std::string& error) override;

    std::unique_ptr<LocationSource> source_;
    std::optional<Coordinate> coordinate_;
    bool isResolving_ = false;
    bool isDenied_ = false;
    bool isAuthorized_ = false;
    bool fixPending_ = false;
    bool failed_ = false;
    QTimer timeout_;
};

}  // namespace brevanto::app
