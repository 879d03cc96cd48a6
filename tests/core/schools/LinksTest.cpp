/*
 * Turns contact details typed as free text into links for phone, mail, web and route planning.
 * tel, mail and web return nothing when the text cannot become a usable link, so callers can leave
 * the button out. directions prefers the coordinates of a school and otherwise searches for its
 * name with the address or the city.
 */
#include <gtest/gtest.h>

#include "core/data/schools/QVSchoolLink.h"

using namespace palomir::trainer::data;
using std::nullopt;
using Opt = std::optional<std::string>;

TEST(Links, Tel) {
    // Only ASCII digits are kept, plus a '+' if it is the very first character of the untrimmed
    // text. The result needs three characters with the plus included, so "12" gives nothing but
    // "+12" does.
    const std::pair<const char*, Opt> cases[] = {
        {"+1 (0) 2", "tel:+102"},
        {"0 12", "tel:012"},
        {" +49 30 1", "tel:49301"},          // the blank is the first character
        {"12", nullopt},
        {"+12", "tel:+12"},
        {"1+2+3", "tel:123"},
        {"\xD9\xA1\xD9\xA2\xD9\xA3", nullopt},  // Arabic-Indic digits are dropped
        {"1\xCC\x81" "234", "tel:234"},          // a digit carrying a mark is not a plain digit
        {"+44 20 7946 0000", "tel:+442079460000"},
        {"", nullopt},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(link::tel(in), out) << in;
}

TEST(Links, Mail) {
    // After trimming, exactly one '@' with text on both sides is required. Characters that could
    // add recipients or header fields to a mailto link, such as '?', '&' and ',', reject the
    // address instead of being escaped. Letters outside ASCII are percent-encoded from their UTF-8
    // bytes, so "ü" becomes %C3%BC.
    const std::pair<const char*, Opt> cases[] = {
        {"  info@school.example.org \n", "mailto:info@school.example.org"},
        {"   ", nullopt},
        {"", nullopt},
        {"no-at.example.org", nullopt},
        {"a@b@example.org", nullopt},
        {"@example.org", nullopt},
        {"info@", nullopt},
        {"info@example.org?cc=boss@example.org", nullopt},
        {"info@example.org&body=x", nullopt},
        {"a@example.org,b@example.org", nullopt},
        {"a@example.org;b@example.org", nullopt},
        {"a@example.org#x", nullopt},
        {"a%40@example.org", nullopt},
        {"<a@example.org>", nullopt},
        {"first last@example.org", nullopt},
        {"a\xC2\xA0" "b@example.org", nullopt},   // no-break space inside
        {"jürgen@example.org", "mailto:j%C3%BCrgen@example.org"},
        {"o'neil+fly@example.org", "mailto:o'neil+fly@example.org"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(link::mail(in), out) << in;
}

TEST(Links, Web) {
    const std::pair<const char*, Opt> cases[] = {
        {"www.flyschool.example", "https://www.flyschool.example"},
        {" flyschool.example/kurse ", "https://flyschool.example/kurse"},
        {"HTTP://FLY.EXAMPLE", "HTTP://FLY.EXAMPLE"},
        {"http://fly.example:8080/a?b=c#d", "http://fly.example:8080/a?b=c#d"},
        {"   ", nullopt},
        {"", nullopt},
        {"javascript:alert(1)", nullopt},  // https:// in front, then "alert(1)" is no port
        {"file:///etc/passwd", "https://file:///etc/passwd"},  // a web address of a host "file", never a local file
        {"httpx://fly.example", nullopt},
        {"https://", nullopt},
        {"https:///path", nullopt},
        {"http://bad host.example", nullopt},
        {"fly.example/ä ö", "https://fly.example/%C3%A4%20%C3%B6"},
        {"https://[::1]/", "https://[::1]/"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(link::web(in), out) << in;
}

TEST(Links, Directions) {
    FlightSchool s;
    s.name = "Alpen Flug";
    s.city = "Samedan";
    s.lat = 47.45;
    s.lon = 8.56;
    s.address = "Somewhere 1";
    const std::string base = "https://maps.example/";
    // Latitude comes first. Once both coordinates are set, name and address play no part.
    EXPECT_EQ(link::directions(s, base), "https://maps.example/?daddr=47.45,8.56");
    s.lat = 47.0;
    s.lon = -8.5412;
    EXPECT_EQ(link::directions(s, base), "https://maps.example/?daddr=47.0,-8.5412");
    s.lat.reset();
    s.lon.reset();
    // Without coordinates the address goes before the city, which is used only when the address is
    // empty.
    EXPECT_EQ(link::directions(s, base), "https://maps.example/?q=Alpen%20Flug%20Somewhere%201");
    s.address.clear();
    EXPECT_EQ(link::directions(s, base), "https://maps.example/?q=Alpen%20Flug%20Samedan");
    // A name with query marks stays one search text.
    s.name = "A & B=C+D;E#F";
    // Left unescaped, '&' and '#' would end the search text early and '+' could be read as a
    // blank.
    EXPECT_EQ(link::directions(s, base), "https://maps.example/?q=A%20%26%20B%3DC%2BD%3BE%23F%20Samedan");
}

TEST(Links, CoordinateTextRoundTrips) {
    // The last value is the closest double below 180, so rounding to fewer digits would turn it
    // into 180 and fail the exact comparison.
    for (double v : {47.0, 8.5412, -0.1, 1e-7, 179.99999999999997}) {
        const std::string t = link::coordinateText(v);
        EXPECT_NE(t.find('.'), std::string::npos) << t;
        EXPECT_EQ(std::stod(t), v) << t;
    }
}
