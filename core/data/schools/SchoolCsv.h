#pragma once
// Register exports (CSV) into the directory file. Used by the import tool;
// the app itself only reads the directory file.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/schools/FlightSchool.h"

namespace palomir::trainer::data::csv {

// The header names the tool understands (any order; others are ignored).
// "id" and "name" are required; "lat" and "lon" are decimal degrees.
inline constexpr const char* kColumns[] = {"id",    "name",  "city",          "country", "kind",
                                           "registration", "website", "email", "phone", "directory_url",
                                           "source", "address", "lat", "lon"};

// A CSV that cannot be turned into a directory; what() names the line.
class CsvError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// RFC 4180 records: fields split at commas, quoted fields may hold commas,
// line breaks and doubled quotes. A UTF-8 byte-order mark is skipped.
std::vector<std::vector<std::string>> parseRecords(std::string_view text);

// The directory of the export: countries by number of schools (then code),
// totals counted, `generated` as given. Unparseable coordinates are an error,
// so a typo never silently drops a school from the map.
FlightSchoolDatabase fromCsv(std::string_view text, const std::string& generated);

// The directory file's JSON text (compact keys, one school per line).
std::string encode(const FlightSchoolDatabase& db);

}  // namespace palomir::trainer::data::csv
