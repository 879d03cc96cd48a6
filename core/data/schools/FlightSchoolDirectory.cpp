/*
 * Builds a searchable directory from a decoded database and answers queries on it. build() moves
 * the database in first and only then takes pointers to its schools: the index, the id map and the
 * results of query() all point into db_.schools, so they hold only while the directory lives and
 * that vector stays unchanged. Name sorting is paid for once in build(). query() filters the index
 * in that order, so its result is already by name unless a usable origin asks for a ranking by
 * distance.
 */
#include "core/data/schools/FlightSchoolDirectory.h"

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

namespace palomir::trainer::data {
namespace {

// The order a file browser shows names in: case- and width-blind, digit runs
// by value, and a fixed tie order for names that differ only in such ways.
std::vector<std::string> collationKeys(const std::vector<std::string>& texts, std::string_view icuLocale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = icuLocale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(icuLocale).c_str());
    // The C locale's collation orders by code point (capitals first); names
    // still sort as everywhere else.
    if (std::string_view(loc.getVariant()) == "POSIX") loc = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(loc, status));
    std::vector<std::string> keys;
    keys.reserve(texts.size());
    if (U_FAILURE(status) || !coll) {
        keys = texts;  // no collation data: plain byte order still sorts deterministically
        return keys;
    }
    // Digit runs compare by value: "School 2" comes before "School 10".
    coll->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // The last level compares the normalized text itself, so names that differ only in case or
    // width still get distinct keys and a fixed order.
    coll->setStrength(icu::Collator::IDENTICAL);
    std::string buf(64, '\0');
    for (const auto& t : texts) {
        icu::UnicodeString u = icu::UnicodeString::fromUTF8(t);
        int32_t n = coll->getSortKey(u, reinterpret_cast<uint8_t*>(buf.data()), int32_t(buf.size()));
        // getSortKey returns the length it needs even when the buffer is too short. A key of 80
        // bytes does not fit the first 64, so the buffer grows to 80 and the key is made again;
        // later texts reuse the larger buffer.
        if (n > int32_t(buf.size())) {
            buf.resize(std::size_t(n));
            n = coll->getSortKey(u, reinterpret_cast<uint8_t*>(buf.data()), int32_t(buf.size()));
        }
        keys.emplace_back(buf.data(), std::size_t(n > 0 ? n - 1 : 0));  // without the closing zero
    }
    return keys;
}

// Brings both spellings of an accented letter to one form: "e" plus U+0301 becomes U+00E9, so they
// compare equal by bytes. If ICU fails, the text comes back unchanged.
std::string composed(const std::string& s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return s;
    icu::UnicodeString u = nfc->normalize(icu::UnicodeString::fromUTF8(s), status);
    if (U_FAILURE(status)) return s;
    std::string out;
    u.toUTF8String(out);
    return out;
}

}  // namespace

std::shared_ptr<const FlightSchoolDirectory> FlightSchoolDirectory::build(std::string_view bytes,
                                                                          std::string_view icuLocale) {
    return build(decodeFlightSchoolDatabase(bytes), icuLocale);
}

std::shared_ptr<const FlightSchoolDirectory> FlightSchoolDirectory::build(FlightSchoolDatabase db,
                                                                          std::string_view icuLocale) {
    // The constructor is private, which rules out make_shared.
    std::shared_ptr<FlightSchoolDirectory> d(new FlightSchoolDirectory);
    d->db_ = std::move(db);
    const auto& schools = d->db_.schools;
    std::vector<std::string> sortTexts;
    sortTexts.reserve(schools.size());
    d->index_.reserve(schools.size());
    for (const auto& s : schools) {
        d->index_.push_back({&s, qvFold(s.name + " " + s.city + " " + s.registration)});
        sortTexts.push_back(qvSortKey(s.name));
    }
    const std::vector<std::string> keys = collationKeys(sortTexts, icuLocale);
    std::vector<std::size_t> order(schools.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorts positions, not entries, because keys and index_ are matched by file position: keys b,
    // a, c give the order 1, 0, 2. std::string compares bytes as unsigned, as sort keys require,
    // and equal keys keep file order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::vector<Entry> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order) sorted.push_back(std::move(d->index_[i]));
    d->index_ = std::move(sorted);
    for (const auto& s : schools) d->byId_.emplace(s.id, &s);  // the first of an id wins
    return d;
}

const FlightSchool* FlightSchoolDirectory::school(std::string_view id) const {
    auto it = byId_.find(std::string(id));
    return it == byId_.end() ? nullptr : it->second;
}

std::vector<const FlightSchool*> FlightSchoolDirectory::query(std::string_view text, std::string_view country,
                                                              std::string_view kind, bool onlyContact,
                                                              std::optional<Coordinate> origin) const {
    const std::string folded = qvFold(text);
    std::vector<std::string_view> tokens;
    // The tokens are views into `folded`, which must outlive them. Empty text gives no token and
    // lets each school through; a doubled blank gives an empty token, which is found in any search
    // text.
    for (std::size_t start = 0; start < folded.size();) {
        std::size_t end = folded.find(' ', start);
        if (end == std::string::npos) end = folded.size();
        tokens.emplace_back(folded.data() + start, end - start);
        start = end + 1;
    }
    std::vector<const FlightSchool*> out;
    out.reserve(256);
    for (const auto& e : index_) {
        const FlightSchool& s = *e.school;
        // Country and kind are compared byte for byte, without folding. These cheap tests run
        // before the substring search.
        if (!country.empty() && s.countryCode != country) continue;
        if (!kind.empty() && s.kind != kind) continue;
        if (onlyContact && s.website.empty() && s.email.empty() && s.phone.empty()) continue;
        bool all = true;
        // Tokens may match in any order and in the middle of a word, but none may be missing.
        for (auto t : tokens)
            if (e.hay.find(t) == std::string::npos) {
                all = false;
                break;
            }
        if (all) out.push_back(&s);
    }
    // An origin out of range counts as none, and the name order stands.
    if (!origin || !validCoordinate(origin->lat, origin->lon)) return out;

    struct Ranked {
        const FlightSchool* school;
        double km;  // NaN: no position
        std::string name;  // composed, only for schools without a position
    };
    std::vector<Ranked> ranked;
    ranked.reserve(out.size());
    for (const FlightSchool* s : out) {
        if (s->hasCoordinates())
            ranked.push_back({s, qvHaversineKm(*origin, {*s->lat, *s->lon}), {}});
        else
            ranked.push_back({s, std::nan(""), composed(s->name)});
    }
    // Whether a position exists is settled before any kilometres are compared, because NaN is
    // neither less nor greater and would break the ordering the sort relies on. So 12 km, none
    // "B", 3 km, none "A" becomes 3 km, 12 km, "A", "B". Equal distances keep the name order of
    // the index; schools without a position go by the bytes of their composed names.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        const bool ha = !std::isnan(a.km), hb = !std::isnan(b.km);
        if (ha && hb) return a.km < b.km;
        if (ha != hb) return ha;
        return a.name < b.name;
    });
    for (std::size_t i = 0; i < ranked.size(); ++i) out[i] = ranked[i].school;
    return out;
}

}  // namespace palomir::trainer::data
