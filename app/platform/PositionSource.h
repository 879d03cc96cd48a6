#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/data/schools/SchoolText.h"

namespace brevanto::app {

using palomir::trainer::data::Coordinate;

// The platform's location service as the provider sees it: an authorization
// status, a request for access, a request for one position, and callbacks.
class LocationSource {
public:
    enum class Status { notDetermined, restricted, denied, authorizedAlways, authorizedWhenInUse, other };
    struct Delegate {
        virtual ~Delegate() = default;
        virtual void didChangeAuthorization() = 0;
        virtual void didUpdateLocations(const std::vector<Coordinate>& locations) = 0;
        virtual void didFail(const std::string& error) = 0;
    };
    virtual ~LocationSource() = default;
    virtual Status authorizationStatus() const = 0;
    virtual void requestWhenInUseAuthorization() = 0;
    virtual void requestLocation() = 0;
    // About 1 km is enough to sort schools by distance.
    virtual void setDesiredAccuracyMeters(double meters) = 0;
    void setDelegate(Delegate* d) { delegate_ = d; }

protected:
    Delegate* delegate_ = nullptr;
};

// The desktop's location service through QtPositioning (GeoClue2): access
// counts as undecided until the first request creates the source; no source
// or a refusal leaves the directory working without distances.
std::unique_ptr<LocationSource> makeDesktopLocationSource();

}  // namespace brevanto::app
