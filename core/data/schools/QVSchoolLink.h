#pragma once
// Links behind the contact actions of a school's page. Each builder gives a
// link or nothing; nothing means the page leaves that action out while the
// raw text still shows.
#include <optional>
#include <string>
#include <string_view>

#include "core/data/schools/FlightSchool.h"

namespace palomir::trainer::data::link {

// "tel:" and the ASCII digits, with a "+" only when it is the very first
// character; nothing below three kept characters.
std::optional<std::string> tel(std::string_view phone);

// "mailto:" and one plain address (one "@", text on both sides, no blanks and
// none of ? & # , ; % < >), percent-encoded. Anything else could smuggle
// extra recipients, a subject or a body into the mail program.
std::optional<std::string> mail(std::string_view email);

// An http or https address with a host; "https://" goes in front of a text
// that does not begin with "http". Other schemes (javascript:, file:) give
// nothing.
std::optional<std::string> web(std::string_view address);

// `mapsBase` (e.g. "https://maps.example/") with "?daddr=lat,lon" for a school
// with a position, else "?q=" and the encoded name and address (or city).
std::optional<std::string> directions(const FlightSchool& school, std::string_view mapsBase);

// RFC 3986 query characters kept, every other byte as %XX (a blank is %20).
std::string percentEncodeQuery(std::string_view text);
// The same for one value after "key=": also encodes the marks that would end
// it or start another key (& = + ;).
std::string percentEncodeQueryValue(std::string_view text);

// The shortest text that reads back as `v`, with at least one fraction digit.
std::string coordinateText(double v);

}  // namespace palomir::trainer::data::link
