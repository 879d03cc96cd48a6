#pragma once
// The decorative scene of a school and the pure parts of the directory map:
// regions, which results become pins and where the map focuses.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/data/schools/FlightSchool.h"
#include "core/data/schools/SchoolText.h"

namespace palomir::trainer::data {

// The six airfield scenes, in hash order.
enum class SchoolArt { controlTower, hangar, terminal, radar, commsTower, windSock };

// FNV-1a (32 bit) of the id's UTF-8 bytes, modulo 6: stable across runs.
SchoolArt schoolArtForId(std::string_view id);
std::uint32_t fnv1a32(std::string_view bytes);

struct MapRegion {
    double centerLat = 50.0;
    double centerLon = 10.0;
    double latDelta = 28.0;
    double lonDelta = 34.0;
    bool operator==(const MapRegion&) const = default;

    static MapRegion defaultRegion() { return {}; }
    // Inside or on the border; longitudes compare across the antimeridian.
    bool contains(double lat, double lon) const;
};

inline constexpr std::size_t kMaxMapPins = 300;

// The results inside `region`, in result order, thinned evenly to 300.
std::vector<const FlightSchool*> mapPins(const std::vector<const FlightSchool*>& results, const MapRegion& region);

// Near the student when near-me has a fix (2.5° square), else the results'
// box widened by 1.3 (at least 0.2°), else the default region.
MapRegion focusRegion(const std::vector<const FlightSchool*>& results, bool nearMe, std::optional<Coordinate> fix);

}  // namespace palomir::trainer::data
