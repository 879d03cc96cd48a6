#pragma once
// Text and distance helpers of the directory search, shared by the store and
// the screens: folding for search, the name sort key, distances and their
// display text, and the country flag and name.
#include <optional>
#include <string>
#include <string_view>

namespace palomir::trainer::data {

struct Coordinate {
    double lat = 0;
    double lon = 0;
    bool operator==(const Coordinate&) const = default;
};

// Lower-cased, transliterated (ß→ss, ø→o, ł→l …), accents dropped, only a–z
// and 0–9 kept, every run of anything else one blank; no blank at the ends.
std::string qvFold(std::string_view text);

// The name from its first letter or number on; the whole name without one.
std::string qvSortKey(std::string_view name);

// Great-circle distance in kilometres (mean Earth radius 6371.0088 km).
double qvHaversineKm(Coordinate a, Coordinate b);

// "2.2 km", "1,234 km": one fraction digit below 10 km, none from there,
// rounding half to even, in the given ICU locale (empty: the process's
// default locale, i.e. the user's, not the display language).
std::string qvFormatKm(double km, std::string_view icuLocale = {});

namespace qvcountry {

// The two regional indicator symbols of a two-letter code (any case), else
// the white flag.
std::string flag(std::string_view code);

// The name of region `code` in display language `lang` ("DE", "IC" …),
// falling back to English, then to the code itself. Keeps the names of one
// language; switching languages starts the cache afresh.
std::string name(std::string_view code, std::string_view lang);

// How many names the cache computed so far (tests of the one-language cache).
int nameLookupsForTesting();

}  // namespace qvcountry

}  // namespace palomir::trainer::data
