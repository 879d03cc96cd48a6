/*
 * Turns a callback-driven location source into a few flags and one last known coordinate,
 * announced through changed(). A request either asks for a position at once or first asks for
 * permission and remembers that a position is still wanted. The source then answers through the
 * did... methods, and a timeout counts as a failure.
 */
#include "app/schools/LocationProvider.h"

#include "app/platform/AppLog.h"
#include "core/data/schools/FlightSchool.h"
#include "app/platform/PositionSource.h"

namespace brevanto::app {

using Status = LocationSource::Status;

LocationProvider::LocationProvider(std::unique_ptr<LocationSource> source, QObject* parent)
    : QObject(parent), source_(source ? std::move(source) : makeDesktopLocationSource()) {
    source_->setDelegate(this);
    source_->setDesiredAccuracyMeters(1000);
    timeout_.setSingleShot(true);
    timeout_.setInterval(kTimeoutMs);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        if (!isResolving_) return;
        didFail("timed out after 30 s");
    });
    applyStatus(source_->authorizationStatus());
}

// Detaches first, so the source cannot call back into a half-destroyed provider while it is torn
// down.
LocationProvider::~LocationProvider() { source_->setDelegate(nullptr); }

void LocationProvider::applyStatus(Status s) {
    switch (s) {
        case Status::restricted:
        case Status::denied:
            isAuthorized_ = false;
            isDenied_ = true;
            break;
        case Status::authorizedAlways:
        case Status::authorizedWhenInUse:
            isAuthorized_ = true;
            isDenied_ = false;
            break;
        // Not yet decided is neither authorized nor denied.
        default:
            isAuthorized_ = false;
            isDenied_ = false;
            break;
    }
}

// Leaves failed_ alone and emits nothing; callers do both afterwards.
void LocationProvider::endRequest() {
    isResolving_ = false;
    fixPending_ = false;
    timeout_.stop();
}

void LocationProvider::requestOnce() {
    failed_ = false;
    switch (source_->authorizationStatus()) {
        case Status::authorizedAlways:
        case Status::authorizedWhenInUse:
            isDenied_ = false;
            isResolving_ = true;
            timeout_.start();
            // Announced before asking the source, so a source that answers immediately cannot have
            // its result followed by a stale resolving state.
            emit changed();
            source_->requestLocation();
            return;
        case Status::notDetermined:
            fixPending_ = true;
            isResolving_ = true;
            // One timeout covers both the permission prompt and the position. If consent takes 20
            // of the 30 s, 10 remain; if time runs out first, a later consent no longer starts a
            // request.
            timeout_.start();
            emit changed();
            source_->requestWhenInUseAuthorization();
            return;
        default:
            isDenied_ = true;
            endRequest();
            emit changed();
            return;
    }
}

void LocationProvider::didChangeAuthorization() {
    applyStatus(source_->authorizationStatus());
    if (!isAuthorized_) {
        endRequest();
    } else if (fixPending_) {
        // Cleared before the request so that a repeated authorization report does not ask for a
        // second position.
        fixPending_ = false;
        emit changed();
        source_->requestLocation();
        return;
    }
    emit changed();
}

// Only the last position in the list counts. An empty list or an invalid position keeps the
// earlier coordinate.
void LocationProvider::didUpdateLocations(const std::vector<Coordinate>& locations) {
    endRequest();
    // A position nobody can be at is no position.
    if (!locations.empty() && palomir::trainer::data::validCoordinate(locations.back().lat, locations.back().lon))
        coordinate_ = locations.back();
    failed_ = !coordinate_;
    emit changed();
}

void LocationProvider::didFail(const std::string& error) {
    logLine("[LocationProvider] location failed: " + error);
    endRequest();
    // A failure only shows when there has never been a position; an older one remains usable.
    failed_ = !coordinate_;
    emit changed();
}

}  // namespace brevanto::app
