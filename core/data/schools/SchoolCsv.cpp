/*
 * Imports a CSV table of schools into a FlightSchoolDatabase and writes such a database as the
 * JSON text that decodeFlightSchoolDatabase() reads. fromCsv() splits the text with
 * parseRecords(), maps header names to column positions, fills one school per record and derives
 * the counts and the country list itself. It is stricter than the decoder: an empty id or an
 * impossible position stops the import with CsvError, where the decoder would accept the school
 * without it. The short keys written by encode() must match the ones decodeSchool() looks up.
 */
#include "core/data/schools/SchoolCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "core/data/schools/QVSchoolLink.h"

namespace palomir::trainer::data::csv {
namespace {

std::string trimAscii(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

double number(const std::string& text, std::size_t line, const char* column) {
    double v = 0;
    const std::string t = trimAscii(text);
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used up: "48,4" stops at the comma and is refused, in any locale.
    // from_chars also accepts "nan" and "inf", hence the finite test.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
        throw CsvError("line " + std::to_string(line) + ": " + column + " is not a number: \"" + text + "\"");
    return v;
}

}  // namespace

std::vector<std::vector<std::string>> parseRecords(std::string_view text) {
    // A byte order mark left in place would become part of the first header name, and "id" would
    // not be found.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    // `fieldStarted` decides whether a quote opens a field or is an ordinary character (a"b stays
    // as it is), and after the loop whether a last field is pending.
    bool quoted = false, fieldStarted = false;
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                // Two quotes inside a quoted field stand for one: "a ""b""" reads as a "b". A
                // single one closes the field.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field.push_back('"');
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == '\n') ++line;
                field.push_back(c);
            }
            continue;
        }
        if (c == '"' && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            fieldStarted = false;
        } else if (c == '\n' || c == '\r') {
            // CR LF is taken as one line end; a lone CR ends a record too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            row.push_back(std::move(field));
            field.clear();
            fieldStarted = false;
            // A blank line arrives as one empty field and is dropped, while a line with just a
            // comma has two fields and is kept.
            if (!(row.size() == 1 && row[0].empty())) rows.push_back(std::move(row));
            // Needed on both paths: a skipped row still holds its field, and a moved-from vector
            // has no specified content.
            row.clear();
            ++line;
        } else {
            field.push_back(c);
            fieldStarted = true;
        }
    }
    if (quoted) throw CsvError("line " + std::to_string(line) + ": a quoted field is not closed");
    // Finishes a last record that has no line break. After "a," the row is not empty, so the empty
    // second field is kept.
    if (fieldStarted || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

FlightSchoolDatabase fromCsv(std::string_view text, const std::string& generated) {
    const auto rows = parseRecords(text);
    if (rows.empty()) throw CsvError("the file is empty: a header line is required");
    std::map<std::string, std::size_t> col;
    // Names are trimmed but case-sensitive, and emplace keeps the first of two equal columns.
    for (std::size_t i = 0; i < rows[0].size(); ++i) col.emplace(trimAscii(rows[0][i]), i);
    for (const char* required : {"id", "name"})
        if (!col.count(required)) throw CsvError(std::string("the header has no \"") + required + "\" column");
    FlightSchoolDatabase db;
    db.generated = generated;
    std::map<std::string, std::int64_t> perCountry;
    // Record numbers in messages leave out the header and blank lines: the first school is record
    // 1.
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const auto& row = rows[r];
        // An unknown column or a row shorter than the header reads as empty, so optional columns
        // may be missing altogether.
        auto get = [&](const char* name) -> std::string {
            auto it = col.find(name);
            if (it == col.end() || it->second >= row.size()) return {};
            return row[it->second];
        };
        FlightSchool s;
        s.id = trimAscii(get("id"));
        if (s.id.empty()) throw CsvError("record " + std::to_string(r) + ": the id is empty");
        s.name = get("name");
        s.city = get("city");
        s.countryCode = trimAscii(get("country"));
        s.kind = trimAscii(get("kind"));
        s.registration = get("registration");
        s.website = get("website");
        s.email = get("email");
        s.phone = get("phone");
        s.directoryUrl = get("directory_url");
        s.source = get("source");
        s.address = get("address");
        const std::string lat = trimAscii(get("lat")), lon = trimAscii(get("lon"));
        if (!lat.empty() || !lon.empty()) {
            if (lat.empty() || lon.empty())
                throw CsvError("record " + std::to_string(r) + " (" + s.id + "): lat and lon go together");
            const double la = number(lat, r, "lat"), lo = number(lon, r, "lon");
            if (!validCoordinate(la, lo))
                throw CsvError("record " + std::to_string(r) + " (" + s.id + "): position out of range");
            s.lat = la;
            s.lon = lo;
        }
        // The same three fields as the contact filter of FlightSchoolDirectory::query().
        if (!s.website.empty() || !s.email.empty() || !s.phone.empty()) ++db.withContact;
        // Schools without a country count in `total` only, so the country counts may add up to
        // less.
        if (!s.countryCode.empty()) ++perCountry[s.countryCode];
        db.schools.push_back(std::move(s));
    }
    db.total = std::int64_t(db.schools.size());
    for (const auto& [code, n] : perCountry) db.countries.push_back({code, n});
    // The map delivers codes in ascending order and the stable sort keeps that order among equals:
    // AT 2, CH 5, DE 5 becomes CH 5, DE 5, AT 2.
    std::stable_sort(db.countries.begin(), db.countries.end(),
                     [](const FlightSchoolCountry& a, const FlightSchoolCountry& b) { return a.n > b.n; });
    return db;
}

std::string encode(const FlightSchoolDatabase& db) {
    using nlohmann::ordered_json;
    // Compact output with non-ASCII text as UTF-8. Invalid bytes become U+FFFD; the default
    // handler would throw.
    auto dump = [](const ordered_json& j) { return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace); };
    ordered_json head;
    head["generated"] = db.generated;
    head["total"] = db.total;
    head["withContact"] = db.withContact;
    ordered_json countries = ordered_json::array();
    for (const auto& c : db.countries) countries.push_back({{"code", c.code}, {"n", c.n}});
    std::string out = "{\"generated\":" + dump(head["generated"]) + ",\"total\":" + std::to_string(db.total) +
                      ",\"withContact\":" + std::to_string(db.withContact) + (db.sample ? ",\"sample\":true" : "") +
                      ",\n\"countries\":" + dump(countries) +
                      ",\n\"schools\":[";
    bool first = true;
    for (const auto& s : db.schools) {
        ordered_json o;
        // Empty texts are left out; lenientString() gives an empty string for a missing key, so
        // they read back the same.
        auto put = [&](const char* key, const std::string& v) {
            if (!v.empty()) o[key] = v;
        };
        o["id"] = s.id;
        put("n", s.name);
        put("c", s.city);
        put("k", s.countryCode);
        put("t", s.kind);
        put("a", s.registration);
        put("w", s.website);
        put("e", s.email);
        put("p", s.phone);
        put("pr", s.directoryUrl);
        put("s", s.source);
        put("ad", s.address);
        std::string g;
        if (s.hasCoordinates()) g = ",\"g\":[" + link::coordinateText(*s.lat) + "," + link::coordinateText(*s.lon) + "]";
        std::string text = dump(o);
        // Puts the position in front of the closing brace, with the digits of coordinateText().
        // The leading comma is right because "id" is written for each school: {"id":"x"} becomes
        // {"id":"x","g":[48.0,11.5]}.
        text.insert(text.size() - 1, g);
        out += (first ? "\n" : ",\n") + text;
        first = false;
    }
    out += "\n]}\n";
    return out;
}

}  // namespace palomir::trainer::data::csv
