/*
 * Picks an airfield scene from a hash of the school's id and works out what the directory map
 * shows. focusRegion turns results into a region, and mapPins keeps the results inside a region,
 * up to kMaxMapPins. Nothing is stored between calls. The pins are the caller's own pointers, so
 * the schools must outlive them.
 */
#include "core/data/schools/SchoolMap.h"

#include <algorithm>
#include <cmath>

namespace palomir::trainer::data {

std::uint32_t fnv1a32(std::string_view bytes) {
    std::uint32_t h = 2166136261u;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

SchoolArt schoolArtForId(std::string_view id) { return static_cast<SchoolArt>(fnv1a32(id) % 6u); }

bool MapRegion::contains(double lat, double lon) const {
    if (std::abs(lat - centerLat) > latDelta / 2) return false;
    double d = std::abs(lon - centerLon);
    // Takes the short way round: 179 and -179 differ by 358, which becomes 2.
    if (d > 180) d = 360 - d;
    return d <= lonDelta / 2;
}

std::vector<const FlightSchool*> mapPins(const std::vector<const FlightSchool*>& results, const MapRegion& region) {
    std::vector<const FlightSchool*> inside;
    for (const FlightSchool* s : results)
        if (s->hasCoordinates() && region.contains(*s->lat, *s->lon)) inside.push_back(s);
    if (inside.size() <= kMaxMapPins) return inside;
    std::vector<const FlightSchool*> thinned;
    thinned.reserve(kMaxMapPins);
    // With 450 inside the step is 1.5, so the picks start 0, 1, 3, 4. The step exceeds 1 here, so
    // no result is picked twice.
    const double step = double(inside.size()) / double(kMaxMapPins);
    for (std::size_t k = 0; k < kMaxMapPins; ++k) thinned.push_back(inside[std::size_t(step * double(k))]);
    return thinned;
}

MapRegion focusRegion(const std::vector<const FlightSchool*>& results, bool nearMe, std::optional<Coordinate> fix) {
    if (nearMe && fix && validCoordinate(fix->lat, fix->lon)) return {fix->lat, fix->lon, 2.5, 2.5};
    bool any = false;
    double minLat = 0, maxLat = 0, minLon = 0, maxLon = 0;
    for (const FlightSchool* s : results) {
        if (!s->hasCoordinates()) continue;
        // The first school with coordinates seeds the box; starting from the zeros would stretch
        // it to 0, 0.
        if (!any) {
            minLat = maxLat = *s->lat;
            minLon = maxLon = *s->lon;
            any = true;
            continue;
        }
        minLat = std::min(minLat, *s->lat);
        maxLat = std::max(maxLat, *s->lat);
        minLon = std::min(minLon, *s->lon);
        maxLon = std::max(maxLon, *s->lon);
    }
    if (!any) return MapRegion::defaultRegion();
    return {(minLat + maxLat) * 0.5, (minLon + maxLon) * 0.5, std::max((maxLat - minLat) * 1.3, 0.2),
            std::max((maxLon - minLon) * 1.3, 0.2)};
}

}  // namespace palomir::trainer::data
