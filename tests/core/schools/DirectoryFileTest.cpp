/*
 * Decodes small JSON school files and checks how far an error reaches. A wrong field inside a
 * school only loses that field, while a wrong header, a wrong country entry or a school that is
 * not an object rejects the whole file with FlightSchoolFileError. The remaining tests cover
 * comparing schools and the flags and names of countries.
 */
#include <gtest/gtest.h>

#include "core/data/schools/FlightSchool.h"
#include "core/data/schools/SchoolText.h"

using namespace palomir::trainer::data;

namespace {

// Wraps the given arrays in an otherwise valid file, so a failure can only come from the part
// passed in. The total stays 1 even for an empty schools array, and that still decodes, so the
// total is not compared with the list.
std::string file(const std::string& schools, const std::string& countries = R"([{"code":"DE","n":1}])") {
    return R"({"generated":"2026-01-01","total":1,"withContact":0,"countries":)" + countries +
           R"(,"schools":)" + schools + "}";
}

}  // namespace

TEST(DirectoryFile, SchoolInsideIsLenient) {
    // A number, a null and an array where text belongs each read as an empty string, and the
    // unknown key is skipped.
    auto db = decodeFlightSchoolDatabase(file(R"([{"id":"x1","n":5,"c":null,"w":["a"],"zz":1}])"));
    ASSERT_EQ(db.schools.size(), 1u);
    const auto& s = db.schools[0];
    EXPECT_EQ(s.id, "x1");
    EXPECT_EQ(s.name, "");
    EXPECT_EQ(s.city, "");
    EXPECT_EQ(s.website, "");
    EXPECT_FALSE(s.lat);
    EXPECT_FALSE(s.lon);
    EXPECT_EQ(db.generated, "2026-01-01");
    EXPECT_EQ(db.countries, (std::vector<FlightSchoolCountry>{{"DE", 1}}));
}

TEST(DirectoryFile, CoordinatesTable) {
    struct Case {
        // Raw JSON, pasted in unquoted as the value of "g".
        const char* g;
        std::optional<double> lat, lon;
    };
    // A position is taken whole or not at all. It needs exactly two numbers, at most 90 and 180 in
    // size with the limits included, so [45, 180.5] also loses its good latitude. The school
    // itself stays in the list.
    const Case cases[] = {
        {R"([47.5, 8.5])", 47.5, 8.5},
        {R"([47.5])", {}, {}},
        {R"([47.5, 8.5, 3])", {}, {}},
        {R"(["47.5", "8.5"])", {}, {}},
        {R"([])", {}, {}},
        {R"(null)", {}, {}},
        {R"({"lat":1})", {}, {}},
        {R"([91, 8])", {}, {}},      // out of range counts as none
        {R"([45, 180.5])", {}, {}},
        {R"([-90, -180])", -90.0, -180.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.g);
        auto db = decodeFlightSchoolDatabase(file(std::string(R"([{"id":"a","g":)") + c.g + "}]"));
        EXPECT_EQ(db.schools[0].lat, c.lat);
        EXPECT_EQ(db.schools[0].lon, c.lon);
    }
}

TEST(DirectoryFile, BrokenFilesFailWhole) {
    // Counts must be whole numbers, so 1.5 and "3" both fail. The mark "sample" may be left out,
    // as file() does, but once present it has to be a boolean.
    const std::string bad[] = {
        file(R"([{"id":"a"}, null])"),
        R"({"generated":"x","total":1,"countries":[],"schools":[]})",  // no withContact
        file("[]", R"([{"code":"DE"}])"),                                // country without n
        file("[]", R"([{"code":"DE","n":"3"}])"),
        file("[]", R"([{"code":null,"n":3}])"),
        R"({"generated":"x","total":1.5,"withContact":0,"countries":[],"schools":[]})",
        R"({"generated":"x","total":1,"withContact":0,"countries":[],"schools":{}})",
        R"([1,2])",
        R"({"generated":)",
        "",
        file(R"(["a"])"),
        R"({"generated":"x","total":0,"withContact":0,"sample":"yes","countries":[],"schools":[]})",
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b);
        EXPECT_THROW(decodeFlightSchoolDatabase(b), FlightSchoolFileError);
    }
}

TEST(DirectoryFile, EmptySchoolsIsValid) {
    auto db = decodeFlightSchoolDatabase(file("[]"));
    EXPECT_TRUE(db.schools.empty());
}

TEST(DirectoryFile, EqualityAndHashCoverEveryField) {
    FlightSchool a;
    a.id = "1";
    a.lat = 0.0;
    a.lon = 1.0;
    FlightSchool b = a;
    // Zero and minus zero compare equal but differ in their bits. A hash over the raw bits would
    // give equal schools different hashes and break hashed containers.
    b.lat = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    b.address = "x";
    EXPECT_NE(a, b);
    FlightSchool c = a;
    // No position is not the same as a position at latitude 0.
    c.lat.reset();
    c.lon.reset();
    EXPECT_NE(a, c);
}

TEST(Country, Flags) {
    // A flag is two regional indicator symbols of four UTF-8 bytes each, one per letter. A code
    // that is not two ASCII letters gets the white flag.
    const std::string de = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    const std::string white = "\xF0\x9F\x8F\xB3\xEF\xB8\x8F";
    EXPECT_EQ(qvcountry::flag("DE"), de);
    EXPECT_EQ(qvcountry::flag("de"), de);
    EXPECT_EQ(qvcountry::flag(""), white);
    EXPECT_EQ(qvcountry::flag("DEU"), white);
    EXPECT_EQ(qvcountry::flag("D1"), white);
}

TEST(Country, NamesFollowLanguageWithFallbacks) {
    EXPECT_EQ(qvcountry::name("CH", "FR"), "Suisse");
    EXPECT_EQ(qvcountry::name("CH", "IC"), "Sviss");
    EXPECT_EQ(qvcountry::name("CH", "DE"), "Schweiz");
    EXPECT_EQ(qvcountry::name("CH", "XQ"), "Switzerland");  // language nobody has: English
    EXPECT_EQ(qvcountry::name("QQ", "DE"), "QQ");           // region nobody knows: the code
}

TEST(Country, CacheHoldsOneLanguage) {
    // Sets the cache to English first, so that the next call is sure to change the language. The
    // count is taken as a difference because the counter also holds calls from other tests.
    qvcountry::name("AT", "EN");
    const int before = qvcountry::nameLookupsForTesting();
    qvcountry::name("CH", "DE");
    qvcountry::name("CH", "DE");
    qvcountry::name("CH", "EN");
    qvcountry::name("CH", "DE");
    // DE looks up, DE again is a hit, EN replaces the German names and looks up, and the last DE
    // has to look up once more: three. A cache that kept both languages would give two.
    EXPECT_EQ(qvcountry::nameLookupsForTesting() - before, 3);
}
