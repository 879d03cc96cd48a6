#pragma once
// The flight-school directory file ("flightschools.json") and its records.
// The file is read-only data: the app decodes it, nothing writes it back
// except the import tool, which checks its output with the same decoder.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace palomir::trainer::data {

struct FlightSchool {
    std::string id;
    std::string name;
    std::string city;
    std::string countryCode;
    std::string kind;          // "ATO", "DTO" or whatever the file says
    std::string registration;
    std::string website;
    std::string email;
    std::string phone;
    std::string directoryUrl;
    std::string source;
    std::string address;
    // Both present or both absent; finite and in range when present.
    std::optional<double> lat;
    std::optional<double> lon;

    bool hasCoordinates() const { return lat.has_value() && lon.has_value(); }
    bool operator==(const FlightSchool&) const = default;
    std::size_t hash() const;
    std::string toString() const;
};

struct FlightSchoolCountry {
    std::string code;
    std::int64_t n = 0;

    bool operator==(const FlightSchoolCountry&) const = default;
    std::size_t hash() const;
    std::string toString() const;
};

struct FlightSchoolDatabase {
    std::string generated;
    std::int64_t total = 0;
    std::int64_t withContact = 0;
    // A made-up set shipped for trying the screens; no entry in it exists.
    bool sample = false;
    std::vector<FlightSchoolCountry> countries;
    std::vector<FlightSchool> schools;

    static FlightSchoolDatabase empty() { return {}; }
    bool operator==(const FlightSchoolDatabase&) const = default;
    std::string toString() const;
};

// The file cannot be used; what() says where it breaks.
class FlightSchoolFileError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Strict at the top level and for countries; lenient inside a school (a bad
// text is empty, a bad "g" gives no coordinates). Throws FlightSchoolFileError.
FlightSchoolDatabase decodeFlightSchoolDatabase(std::string_view bytes);

// A coordinate pair usable for distances and the map: both finite and in
// range (latitude ±90, longitude ±180).
bool validCoordinate(double lat, double lon);

}  // namespace palomir::trainer::data

template <>
struct std::hash<palomir::trainer::data::FlightSchool> {
    std::size_t operator()(const palomir::trainer::data::FlightSchool& s) const noexcept { return s.hash(); }
};
template <>
struct std::hash<palomir::trainer::data::FlightSchoolCountry> {
    std::size_t operator()(const palomir::trainer::data::FlightSchoolCountry& c) const noexcept { return c.hash(); }
};
