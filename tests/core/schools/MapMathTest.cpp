/*
 * Checks the arithmetic behind the school map: which picture an id gets, which region is shown
 * first, and which schools become pins. focusRegion and mapPins both take a list of pointers to
 * schools, and both pass over schools without a position.
 */
#include <gtest/gtest.h>

#include <deque>

#include "core/data/schools/SchoolMap.h"

using namespace palomir::trainer::data;

namespace {

// Owns the schools and the pointer list made from them. A deque is needed because push_back leaves
// its existing elements in place; a vector could move them and leave dangling pointers in list.
struct Schools {
    std::deque<FlightSchool> store;
    std::vector<const FlightSchool*> list;
    void add(std::optional<double> lat, std::optional<double> lon, std::string id = {}) {
        FlightSchool s;
        s.id = id.empty() ? std::to_string(store.size()) : id;
        s.lat = lat;
        s.lon = lon;
        store.push_back(s);
        list.push_back(&store.back());
    }
};

}  // namespace

TEST(SchoolArtHash, Table) {
    const std::pair<const char*, SchoolArt> cases[] = {
        {"", SchoolArt::hangar}, {"a", SchoolArt::commsTower}, {"abc", SchoolArt::windSock}, {"foobar", SchoolArt::commsTower}};
    for (const auto& [id, art] : cases) EXPECT_EQ(schoolArtForId(id), art) << id;
    EXPECT_EQ(schoolArtForId("school-42"), schoolArtForId("school-42"));
}

TEST(MapFocus, Rules) {
    Schools none;
    none.add({}, {});
    EXPECT_EQ(focusRegion(none.list, false, {}), MapRegion::defaultRegion());
    EXPECT_EQ(focusRegion({}, false, {}), (MapRegion{50, 10, 28, 34}));

    Schools one;
    one.add(47.5, 8.5);
    // A single school has no extent, so the region gets a smallest size of 0.2 degrees.
    EXPECT_EQ(focusRegion(one.list, false, {}), (MapRegion{47.5, 8.5, 0.2, 0.2}));

    Schools spread;
    spread.add(40, 0);
    spread.add(50, 20);
    spread.add({}, {});
    const MapRegion r = focusRegion(spread.list, false, {});
    EXPECT_DOUBLE_EQ(r.centerLat, 45);
    EXPECT_DOUBLE_EQ(r.centerLon, 10);
    // The latitudes span 10 degrees and the longitudes 20; with 30 percent added that makes 13 and
    // 26, so the outer schools are not right at the edge.
    EXPECT_DOUBLE_EQ(r.latDelta, 13);
    EXPECT_DOUBLE_EQ(r.lonDelta, 26);

    // Near me with a fix wins over the results; without a fix the results count.
    EXPECT_EQ(focusRegion(spread.list, true, Coordinate{52, 13}), (MapRegion{52, 13, 2.5, 2.5}));
    EXPECT_EQ(focusRegion(spread.list, true, std::nullopt), r);
    EXPECT_EQ(focusRegion(spread.list, false, Coordinate{52, 13}), r);
}

TEST(MapPins, InsideRegionAcrossAntimeridian) {
    Schools s;
    s.add(0, -179.5, "east");
    s.add(0, 170, "far");
    s.add(1, 179.0, "border");  // exactly on the border counts
    s.add({}, {}, "nowhere");
    // Covers longitudes 178.5 to 180.5, which runs past 180 to -179.5. "east" is therefore 1
    // degree from the centre, not 359.
    const MapRegion r{0, 179.5, 2, 2};
    std::vector<std::string> ids;
    for (auto* p : mapPins(s.list, r)) ids.push_back(p->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"east", "border"}));
}

TEST(MapPins, ThinnedEvenlyToThreeHundred) {
    for (int n : {300, 301, 600}) {
        Schools s;
        for (int i = 0; i < n; ++i) s.add(50, 10);
        auto pins = mapPins(s.list, MapRegion::defaultRegion());
        ASSERT_EQ(pins.size(), 300u) << n;
        EXPECT_EQ(pins.front(), s.list.front());
        // With 600 schools each second one is taken; with 301 the steps are so close to 1 that
        // only the last school drops out.
        if (n == 600) {
            for (int k = 0; k < 300; ++k) EXPECT_EQ(pins[k], s.list[2 * k]);
        }
        if (n == 301) {
            for (int k = 0; k < 300; ++k) EXPECT_EQ(pins[k], s.list[k]);
        }
    }
}
