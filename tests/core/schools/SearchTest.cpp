/*
 * Follows the school search from its text helpers to the finished result list.
 * FlightSchoolDirectory::build sorts the schools into an index by name. query then filters that
 * index and keeps its order, unless a valid position is given, in which case the nearest schools
 * come first. Most query tests share the nine schools from sample() and compare only ids.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/data/schools/FlightSchoolDirectory.h"
#include "core/data/schools/SchoolText.h"

using namespace palomir::trainer::data;

TEST(Fold, Table) {
    // Letters lose their accents and case, and some become two, as "ß" does with "ss". Each run of
    // other characters turns into one space, with none left at the ends: "  --Cran-Field!!  "
    // gives "cran field". A combining accent is dropped without acting as a separator, otherwise
    // "été" would fall apart.
    const std::pair<const char*, const char*> cases[] = {
        {"Zürich", "zurich"},
        {"zurich", "zurich"},
        {"Straße", "strasse"},
        {"Łódź", "lodz"},
        {"Ærø", "aero"},
        {"  --Cran-Field!!  ", "cran field"},
        {"Øresund Åland Þingvellir Ðakovo Đurđevac", "oresund aland thingvellir dakovo durdevac"},
        {"Bucureşti Brașov Timişoara Constanța", "bucuresti brasov timisoara constanta"},
        {"Iı İstanbul", "ii istanbul"},
        {"Œuvre", "oeuvre"},
        {"Αθήνα 12", "12"},  // other scripts are separators
        {"", ""},
        {"...", ""},
        {"A1B2", "a1b2"},
        {"e\xCC\x81t\xC3\xA9", "ete"},  // decomposed and composed accents alike
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(qvFold(in), out) << in;
}

TEST(SortKey, SkipsLeadingPunctuation) {
    // Only marks before the first letter or digit go; the closing quote and the case stay. A name
    // made up of marks alone is kept as it is, so its key is not empty.
    EXPECT_EQ(qvSortKey("\"Alpha\" Flight"), "Alpha\" Flight");
    EXPECT_EQ(qvSortKey("-- 7 Wings"), "7 Wings");
    EXPECT_EQ(qvSortKey("..."), "...");
}

TEST(Distance, Haversine) {
    EXPECT_DOUBLE_EQ(qvHaversineKm({47, 8}, {47, 8}), 0.0);
    // A quarter and a half of a great circle on a sphere of about 6371 km radius. Opposite points
    // are the edge case of the formula, where the value under the root reaches 1.
    EXPECT_NEAR(qvHaversineKm({0, 0}, {0, 90}), 10007.56, 0.01);
    EXPECT_NEAR(qvHaversineKm({0, 0}, {0, 180}), 20015.11, 0.01);
}

TEST(Distance, FormatKmPinnedLocales) {
    // Below 10 km one decimal is shown, without a trailing zero, and from 10 km on none. Ties go
    // to the even digit: 2.25 gives 2.2, 12.5 gives 12 and 13.5 gives 14. 9.96 rounds up to 10.
    const std::tuple<double, const char*, const char*> cases[] = {
        {3, "en_US", "3 km"},          {2.25, "en_US", "2.2 km"},   {9.96, "en_US", "10 km"},
        {12.5, "en_US", "12 km"},      {13.5, "en_US", "14 km"},    {1234.4, "en_US", "1,234 km"},
        {1234.4, "de_DE", "1.234 km"}, {2.25, "de_DE", "2,2 km"},   {0, "en_US", "0 km"},
    };
    for (const auto& [km, loc, text] : cases) EXPECT_EQ(qvFormatKm(km, loc), text) << km << " " << loc;
}

namespace {

FlightSchool school(std::string id, std::string name, std::string city, std::string country = "DE",
                    std::string kind = "ATO", std::optional<double> lat = {}, std::optional<double> lon = {}) {
    FlightSchool s;
    s.id = std::move(id);
    s.name = std::move(name);
    s.city = std::move(city);
    s.countryCode = std::move(country);
    s.kind = std::move(kind);
    s.lat = lat;
    s.lon = lon;
    return s;
}

std::vector<std::string> ids(const std::vector<const FlightSchool*>& v) {
    std::vector<std::string> out;
    for (auto* s : v) out.push_back(s->id);
    return out;
}

std::shared_ptr<const FlightSchoolDirectory> sample(const char* locale = "en_US") {
    FlightSchoolDatabase db;
    db.schools = {
        school("1", "Cranfield Aviation", "Cranfield", "GB", "ATO", 52.07, -0.62),
        school("2", "Flugschule Zürich", "Zürich", "CH", "DTO", 47.46, 8.55),
        school("3", "Aeroklub Łódź", "Łódź", "PL", "DTO"),
        school("4", "Straße Flyers", "Egelsbach", "DE", "ATO", 49.96, 8.64),
        school("5", "Ærø Flyveklub", "Ærø", "DK", "DTO"),
        school("6", "\"Quoted\" Wings", "Bremen", "DE", "ATO", 53.05, 8.79),
        school("7", "alpha Club", "Speyer", "DE", "DTO"),
        school("8", "Zeta School", "Mainz", "DE", "DTO"),
        school("2", "Duplicate Zürich", "Zürich", "CH", "DTO"),
    };
    // These are list positions, not ids: they change the schools with ids 4, 5 and 1. The
    // registration serves the text search; the blank phone and the email serve the contact filter.
    db.schools[3].registration = "DE.ATO.123";
    db.schools[4].phone = " ";
    db.schools[0].email = "x@example.org";
    return FlightSchoolDirectory::build(std::move(db), locale);
}

}  // namespace

TEST(Query, IndexIsSortedByNameKey) {
    auto d = sample();
    std::vector<std::string> names;
    for (const auto& e : d->index()) names.push_back(e.school->name);
    // In English collation "Æ" sorts as "ae": Ærø before Aeroklub.
    EXPECT_EQ(names, (std::vector<std::string>{"Ærø Flyveklub", "Aeroklub Łódź", "alpha Club", "Cranfield Aviation",
                                               "Duplicate Zürich", "Flugschule Zürich", "\"Quoted\" Wings",
                                               "Straße Flyers", "Zeta School"}));
}

// A machine set to the C locale still sorts without regard to case, not in
// the code-point order of that locale's collation.
TEST(Query, CLocaleSortsLikeTheRootCollation) {
    auto names = [](const std::shared_ptr<const FlightSchoolDirectory>& d) {
        std::vector<std::string> out;
        for (const auto& e : d->index()) out.push_back(e.school->name);
        return out;
    };
    EXPECT_EQ(names(sample("en_US_POSIX")), names(sample("en_US")));
}

TEST(Query, NumericRunsSortByValue) {
    FlightSchoolDatabase db;
    // Read as numbers, 9 comes before 10, although '1' sorts before '9' as a character. "Club 9"
    // and "club 9" differ only in case, and the lower case one goes first.
    db.schools = {school("a", "Club 10", ""), school("b", "Club 9", ""), school("c", "club 9", "")};
    auto d = FlightSchoolDirectory::build(std::move(db), "en_US");
    EXPECT_EQ(ids(d->query("", "", "", false, {})), (std::vector<std::string>{"c", "b", "a"}));
}

TEST(Query, TextAndFilters) {
    auto d = sample();
    struct Case {
        const char* text;
        const char* country;
        const char* kind;
        bool contact;
        std::vector<std::string> ids;
    };
    // Expected ids are in index order, and 2 appears twice because two schools share that id. Each
    // word of the text must occur somewhere in the school, in whatever order and also inside a
    // longer word, so "field cran" finds Cranfield. A text that folds to nothing, like " ,; ",
    // filters nothing.
    const Case cases[] = {
        {"", "", "", false, {"5", "3", "7", "1", "2", "2", "6", "4", "8"}},
        {" ,; ", "", "", false, {"5", "3", "7", "1", "2", "2", "6", "4", "8"}},
        {"zurich", "", "", false, {"2", "2"}},
        {"Zürich", "", "", false, {"2", "2"}},
        {"strasse", "", "", false, {"4"}},
        {"lodz", "", "", false, {"3"}},
        {"aero", "", "", false, {"5", "3"}},
        {"field cran", "", "", false, {"1"}},
        {"ato 123", "", "", false, {"4"}},     // registration is searchable
        {"egelsbach", "", "", false, {"4"}},   // city too
        {"", "de", "", false, {}},             // codes compare exactly
        {"", "DE", "DTO", false, {"7", "8"}},
        {"", "", "", true, {"5", "1"}},        // a blank phone counts as contact
        {"nothing", "", "", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ids(d->query(c.text, c.country, c.kind, c.contact, {})), c.ids);
    }
}

TEST(Query, OriginSortsByDistanceThenNameBytes) {
    auto d = sample();
    // From Frankfurt: Egelsbach, Zürich, Bremen, Cranfield; then the rest by code points.
    auto r = ids(d->query("", "", "", false, Coordinate{50.03, 8.57}));
    // Schools without a position come after all the others. By code points capitals precede small
    // letters and "Æ" follows both, so Zeta is ahead of alpha and Ærø is last, unlike in the
    // index.
    EXPECT_EQ(r, (std::vector<std::string>{"4", "2", "6", "1", "3", "2", "8", "7", "5"}));
    // A position that is no position sorts nothing.
    EXPECT_EQ(ids(d->query("", "", "", false, Coordinate{std::nan(""), 8})),
              ids(d->query("", "", "", false, std::nullopt)));
}

TEST(Query, EqualDistancesKeepIndexOrder) {
    FlightSchoolDatabase db;
    // Bravo is given first, yet Alpha must lead: schools at the same distance keep the order of
    // the name index, not that of the input.
    db.schools = {school("b", "Bravo", "", "DE", "ATO", 50, 8), school("a", "Alpha", "", "DE", "ATO", 50, 8)};
    auto d = FlightSchoolDirectory::build(std::move(db), "en_US");
    EXPECT_EQ(ids(d->query("", "", "", false, Coordinate{51, 9})), (std::vector<std::string>{"a", "b"}));
}

TEST(Query, FirstOfAnIdWins) {
    auto d = sample();
    ASSERT_NE(d->school("2"), nullptr);
    // Lookup by id follows the order of the input. The duplicate sorts earlier in the index and
    // still shows up in queries, but it cannot be reached through its id.
    EXPECT_EQ(d->school("2")->name, "Flugschule Zürich");
    EXPECT_EQ(d->school("nope"), nullptr);
}
