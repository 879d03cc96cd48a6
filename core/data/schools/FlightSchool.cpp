/*
 * Turns the bytes of the school file into typed records and gives those records their hashes and
 * debug texts. Decoding has two tempers: the head and the country list go through the require
 * helpers, which throw by way of fail() at the first missing, null or mistyped member, while a
 * school goes through lenientString and keeps whatever is usable. Both lists are checked to be
 * arrays before an entry of either is read. The counts are taken as the file states them and are
 * not compared with the list sizes.
 */
#include "core/data/schools/FlightSchool.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace palomir::trainer::data {
namespace {

using nlohmann::json;

// The shifted seed takes part in each step, so the result depends on call order: the same two
// texts in name and city generally hash differently when swapped.
void mix(std::size_t& seed, std::size_t v) { seed ^= v + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
void mixText(std::size_t& seed, const std::string& s) { mix(seed, std::hash<std::string>{}(s)); }
// Presence goes in before the value, so an absent number and a present 0.0 take different paths
// through the seed.
void mixNumber(std::size_t& seed, const std::optional<double>& d) {
    mix(seed, d ? 1 : 0);
    // +0.0 and -0.0 compare equal, so they must hash equally.
    if (d) mix(seed, std::hash<double>{}(*d == 0.0 ? 0.0 : *d));
}
// Six fraction digits: 48.12345678 reads 48.123457. Good for debug text, not for reading the value
// back.
std::string num(const std::optional<double>& d) {
    if (!d) return "null";
    std::string s = std::to_string(*d);
    return s;
}

[[noreturn]] void fail(const std::string& what) {
    throw FlightSchoolFileError("flightschools.json: " + what);
}

// The reference points into `obj` and lives only as long as it does. Null gets its own message, so
// it is not mistaken for a wrong type.
const json& member(const json& obj, const char* key, const std::string& where) {
    auto it = obj.find(key);
    if (it == obj.end()) fail(where + " has no \"" + key + "\"");
    if (it->is_null()) fail(where + " \"" + key + "\" is null");
    return *it;
}

std::string requireString(const json& obj, const char* key, const std::string& where) {
    const json& v = member(obj, key, where);
    if (!v.is_string()) fail(where + " \"" + key + "\" is not a string");
    return v.get<std::string>();
}

std::int64_t requireInt(const json& obj, const char* key, const std::string& where) {
    const json& v = member(obj, key, where);
    // The parser stores non-negative integers as unsigned, and is_number_integer() is true for
    // them too, so this branch must come first. Otherwise 9223372036854775808 would slip past the
    // range check and turn negative. A 3.0 is a float and is refused below.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) fail(where + " \"" + key + "\" is out of range");
        return static_cast<std::int64_t>(u);
    }
    if (!v.is_number_integer()) fail(where + " \"" + key + "\" is not an integer");
    return v.get<std::int64_t>();
}

std::string lenientString(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

FlightSchool decodeSchool(const json& o) {
    FlightSchool s;
    s.id = lenientString(o, "id");
    s.name = lenientString(o, "n");
    s.city = lenientString(o, "c");
    s.countryCode = lenientString(o, "k");
    s.kind = lenientString(o, "t");
    s.registration = lenientString(o, "a");
    s.website = lenientString(o, "w");
    s.email = lenientString(o, "e");
    s.phone = lenientString(o, "p");
    s.directoryUrl = lenientString(o, "pr");
    s.source = lenientString(o, "s");
    s.address = lenientString(o, "ad");
    auto g = o.find("g");
    // Exactly two numbers, latitude first; integers count, so [48, 11] gives 48.0 and 11.0. Both
    // fields are set together or not at all, as hasCoordinates() expects.
    if (g != o.end() && g->is_array() && g->size() == 2 && (*g)[0].is_number() && (*g)[1].is_number()) {
        const double lat = (*g)[0].get<double>();
        const double lon = (*g)[1].get<double>();
        // A position nobody can be at is no position: it would break distances and the map.
        if (validCoordinate(lat, lon)) {
            s.lat = lat;
            s.lon = lon;
        }
    }
    return s;
}

}  // namespace

// The limits themselves pass: 90, -180 is valid, 90.1, 0 is not.
bool validCoordinate(double lat, double lon) {
    return std::isfinite(lat) && std::isfinite(lon) && lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0;
}

// Covers the fields the defaulted operator== compares. A field that equality ignores must not be
// added here, or equal schools could hash differently.
std::size_t FlightSchool::hash() const {
    std::size_t seed = 0;
    for (const std::string* f : {&id, &name, &city, &countryCode, &kind, &registration, &website, &email, &phone,
                                 &directoryUrl, &source, &address})
        mixText(seed, *f);
    mixNumber(seed, lat);
    mixNumber(seed, lon);
    return seed;
}

std::string FlightSchool::toString() const {
    return "FlightSchool(id=" + id + ", name=" + name + ", city=" + city + ", countryCode=" + countryCode +
           ", kind=" + kind + ", registration=" + registration + ", website=" + website + ", email=" + email +
           ", phone=" + phone + ", directoryUrl=" + directoryUrl + ", source=" + source + ", address=" + address +
           ", lat=" + num(lat) + ", lon=" + num(lon) + ")";
}

std::size_t FlightSchoolCountry::hash() const {
    std::size_t seed = 0;
    mixText(seed, code);
    mix(seed, std::hash<std::int64_t>{}(n));
    return seed;
}

std::string FlightSchoolCountry::toString() const {
    return "FlightSchoolCountry(code=" + code + ", n=" + std::to_string(n) + ")";
}

// Shows list sizes next to the stated counts, so a difference between total and schools is
// visible.
std::string FlightSchoolDatabase::toString() const {
    return "FlightSchoolDatabase(generated=" + generated + ", total=" + std::to_string(total) +
           ", withContact=" + std::to_string(withContact) + ", countries=" + std::to_string(countries.size()) +
           ", schools=" + std::to_string(schools.size()) + ")";
}

FlightSchoolDatabase decodeFlightSchoolDatabase(std::string_view bytes) {
    json root;
    try {
        root = json::parse(bytes.begin(), bytes.end());
    } catch (const json::exception& e) {
        // Rethrown as the file's own error type, so a caller has one exception to handle for
        // syntax and structure alike.
        fail(std::string("not valid JSON (") + e.what() + ")");
    }
    if (!root.is_object()) fail("the top level is not an object");
    FlightSchoolDatabase db;
    db.generated = requireString(root, "generated", "the file");
    db.total = requireInt(root, "total", "the file");
    db.withContact = requireInt(root, "withContact", "the file");
    // The one optional member of the head: absence leaves false, but a null or a "true" in quotes
    // is an error.
    if (auto it = root.find("sample"); it != root.end()) {
        if (!it->is_boolean()) fail("the file \"sample\" is not true or false");
        db.sample = it->get<bool>();
    }
    const json& countries = member(root, "countries", "the file");
    if (!countries.is_array()) fail("the file \"countries\" is not an array");
    const json& schools = member(root, "schools", "the file");
    if (!schools.is_array()) fail("the file \"schools\" is not an array");
    db.countries.reserve(countries.size());
    for (std::size_t i = 0; i < countries.size(); ++i) {
        const json& c = countries[i];
        // Positions in messages count from zero: the first entry is "country 0".
        const std::string where = "country " + std::to_string(i);
        if (!c.is_object()) fail(where + " is not an object");
        db.countries.push_back({requireString(c, "code", where), requireInt(c, "n", where)});
    }
    db.schools.reserve(schools.size());
    for (std::size_t i = 0; i < schools.size(); ++i) {
        // Leniency starts inside a school. An entry that is no object at all still rejects the
        // whole file.
        if (!schools[i].is_object()) fail("school " + std::to_string(i) + " is not an object");
        db.schools.push_back(decodeSchool(schools[i]));
    }
    return db;
}

}  // namespace palomir::trainer::data
