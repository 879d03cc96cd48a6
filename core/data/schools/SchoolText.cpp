/*
 * Prepares directory text for search, sorting and display, mostly through ICU. qvFold reduces text
 * to a plain ASCII form, so that two spellings can be compared byte by byte, while qvSortKey only
 * cuts off leading signs. Distances go from qvHaversineKm to qvFormatKm, which keeps its
 * formatters in a shared map under a lock. The country names have a cache of their own with a
 * separate lock, and regionName does the lookup behind it.
 */
#include "core/data/schools/SchoolText.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/numfmt.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace palomir::trainer::data {
namespace {

// Replacements applied after lower-casing, by whole character.
const char* translit(UChar32 c) {
    // Holds lower-case letters only, so the text must be lower-cased first. Letters such as ß, ø
    // and ł have no canonical decomposition; without an entry here they would survive
    // normalization whole and end up as a blank in qvFold.
    switch (c) {
        case 0x00DF: return "ss";  // ß
        case 0x00F8: return "o";   // ø
        case 0x00E5: return "a";   // å
        case 0x00E6: return "ae";  // æ
        case 0x0153: return "oe";  // œ
        case 0x00F0: return "d";   // ð
        case 0x00FE: return "th";  // þ
        case 0x0111: return "d";   // đ
        case 0x0142: return "l";   // ł
        case 0x0131: return "i";   // dotless i
        case 0x015F: return "s";   // ş
        case 0x0219: return "s";   // ș
        case 0x0163: return "t";   // ţ
        case 0x021B: return "t";   // ț
        default: return nullptr;
    }
}

// A character that continues the user-perceived character before it.
bool extendsCluster(UChar32 c) {
    // U+200D is the zero width joiner. Spacing marks are asked for separately because they are not
    // part of the grapheme extend property.
    return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || c == 0x200D ||
           u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_SPACING_MARK;
}

}  // namespace

std::string qvFold(std::string_view text) {
    // Fast path: plain ASCII needs neither case tables nor normalization.
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    icu::UnicodeString decomposed;
    if (!ascii) {
        icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
        s.toLower(icu::Locale::getRoot());
        icu::UnicodeString replaced;
        const int32_t len = s.length();
        for (int32_t i = 0; i < len;) {
            UChar32 c = s.char32At(i);
            // Steps by code point, since a character outside the basic plane takes two UTF-16
            // units.
            const int32_t next = s.moveIndex32(i, 1);
            const char* rep = translit(c);
            // Only a character standing alone is replaced, not one carrying marks.
            if (rep && (next >= len || !extendsCluster(s.char32At(next))))
                replaced.append(icu::UnicodeString(rep, -1, icu::UnicodeString::kInvariant));
            else
                replaced.append(c);
            i = next;
        }
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
        // NFD splits é into e and U+0301, and take then drops the mark. If ICU fails, the replaced
        // text is used as it is, and an é still in one piece counts as a blank.
        if (U_SUCCESS(status)) decomposed = nfd->normalize(replaced, status);
        if (U_FAILURE(status)) decomposed = replaced;
    }
    std::string out;
    out.reserve(text.size());
    // A blank is only noted here and written when the next kept character arrives. That merges
    // runs and leaves none at the end, and the check for an empty output leaves none at the start:
    // " Aéro--Club 2 " becomes "aero club 2".
    bool pendingBlank = false;
    auto take = [&](UChar32 c) {
        if (c >= 0x0300 && c <= 0x036F) return;  // combining accents vanish without a trace
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            if (pendingBlank && !out.empty()) out.push_back(' ');
            pendingBlank = false;
            out.push_back(static_cast<char>(c));
        } else {
            pendingBlank = true;
        }
    };
    if (ascii) {
        for (char ch : text) take((ch >= 'A' && ch <= 'Z') ? ch - 'A' + 'a' : static_cast<unsigned char>(ch));
    } else {
        for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) take(decomposed.char32At(i));
    }
    return out;
}

std::string qvSortKey(std::string_view name) {
    int32_t i = 0;
    const int32_t len = int32_t(name.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    while (i < len) {
        const int32_t start = i;
        UChar32 c;
        // Moves i past one whole code point and gives a negative c for malformed UTF-8, which is
        // skipped. The start saved before it lets the result begin with the found character
        // itself, so "«Aero» Club" gives "Aero» Club".
        U8_NEXT(bytes, i, len, c);
        // The numeric type also covers number characters that are not decimal digits, such as ½.
        if (c >= 0 && (u_isUAlphabetic(c) || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE))
            return std::string(name.substr(std::size_t(start)));
    }
    return std::string(name);
}

double qvHaversineKm(Coordinate a, Coordinate b) {
    constexpr double rad = 3.141592653589793 / 180.0;
    const double p1 = a.lat * rad, p2 = b.lat * rad;
    const double dp = (b.lat - a.lat) * rad, dl = (b.lon - a.lon) * rad;
    const double s1 = std::sin(dp / 2), s2 = std::sin(dl / 2);
    // The haversine formula. Longitudes need no wrapping, because the squared sine of half the
    // difference is the same for 358 and 2 degrees.
    const double h = s1 * s1 + std::cos(p1) * std::cos(p2) * s2 * s2;
    // The factor is twice the mean radius of 6371.0088 km. Rounding can lift the root slightly
    // above 1 for opposite points, where asin would return NaN, hence the cap. One degree of
    // latitude comes out at about 111.2 km.
    return 12742.0176 * std::asin(std::min(std::sqrt(h), 1.0));
}

std::string qvFormatKm(double km, std::string_view icuLocale) {
    // One formatter per locale and digit count, made once; ICU formatters are
    // not safe to share between threads, so the lock covers the call too.
    static std::mutex lock;
    static std::map<std::pair<std::string, int>, std::unique_ptr<icu::NumberFormat>> formatters;
    // Chosen before rounding, so 9.96 still takes the one-digit formatter and comes out as "10
    // km", without a fraction because the minimum is zero digits.
    const int digits = (km < 10) ? 1 : 0;  // NaN is not less than 10
    std::string text;
    {
        std::lock_guard<std::mutex> guard(lock);
        // A formatter that could not be made leaves a null entry, so the next call with this key
        // tries again.
        auto& f = formatters[{std::string(icuLocale), digits}];
        if (!f) {
            UErrorCode status = U_ZERO_ERROR;
            icu::Locale loc = icuLocale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(icuLocale).c_str());
            f.reset(icu::NumberFormat::createInstance(loc, status));
            if (U_FAILURE(status)) f.reset();
            if (f) {
                f->setMaximumFractionDigits(digits);
                f->setMinimumFractionDigits(0);
                f->setRoundingMode(icu::NumberFormat::kRoundHalfEven);
            }
        }
        if (f) {
            icu::UnicodeString out;
            f->format(km, out);
            out.toUTF8String(text);
        }
    }
    // Reached without a formatter or when it produced no text: whole kilometres, without grouping.
    if (text.empty()) text = std::to_string(static_cast<long long>(std::llround(km)));
    return text + " km";
}

namespace qvcountry {
namespace {
// Guards the three variables below; name and nameLookupsForTesting take it, while regionName
// relies on none of them.
std::mutex cacheLock;
std::unordered_map<std::string, std::string> nameCache;
std::string nameCacheLang;
int lookups = 0;

// The name ICU knows for `region` in `displayLocale`, if it has one there.
std::optional<std::string> regionName(const std::string& region, const char* displayLocale) {
    // ICU answers every display locale, falling back silently; only a locale
    // it really has data for counts.
    static const std::vector<std::string> known = [] {
        std::vector<std::string> v;
        int32_t n = 0;
        const icu::Locale* all = icu::Locale::getAvailableLocales(n);
        for (int32_t i = 0; i < n; ++i) v.emplace_back(all[i].getLanguage());
        // Many locales share one language, so the list is sorted and made unique, and the sorted
        // order is what the binary search below needs.
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }();
    if (!std::binary_search(known.begin(), known.end(), std::string(displayLocale))) return std::nullopt;
    if (region.empty()) return std::nullopt;
    for (char c : region)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return std::nullopt;
    // "und" is the undetermined language: only the region part matters for the country name.
    icu::Locale loc("und", region.c_str());
    icu::UnicodeString out;
    loc.getDisplayCountry(icu::Locale(displayLocale), out);
    std::string text;
    out.toUTF8String(text);
    // ICU hands the code back when it knows no name for it.
    std::string upper = region;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // Compared in upper case as well, so that "xx" answered with "XX" also counts as unknown.
    if (text.empty() || text == region || text == upper) return std::nullopt;
    return text;
}
}  // namespace

std::string flag(std::string_view code) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(code.data(), int32_t(code.size())));
    s.toUpper(icu::Locale::getRoot());
    if (s.countChar32() == 2) {
        const UChar32 a = s.char32At(0), b = s.char32At(s.moveIndex32(0, 1));
        if (a >= 'A' && a <= 'Z' && b >= 'A' && b <= 'Z') {
            icu::UnicodeString f;
            // Regional indicators run from U+1F1E6 for A in alphabetical order, so "de" gives
            // U+1F1E9 and U+1F1EA, which together show as one flag.
            f.append(UChar32(0x1F1E6 + (a - 'A')));
            f.append(UChar32(0x1F1E6 + (b - 'A')));
            std::string out;
            f.toUTF8String(out);
            return out;
        }
    }
    return "\xF0\x9F\x8F\xB3\xEF\xB8\x8F";  // U+1F3F3 U+FE0F
}

std::string name(std::string_view code, std::string_view lang) {
    std::lock_guard<std::mutex> guard(cacheLock);
    // The cache key is the code alone, so names of another language must be cleared before the
    // lookup.
    if (lang != nameCacheLang) {
        nameCache.clear();
        nameCacheLang = std::string(lang);
    }
    std::string key(code);
    if (auto it = nameCache.find(key); it != nameCache.end()) return it->second;
    ++lookups;
    std::string display;
    // "IC" stands for Icelandic here, whose ICU code is "is"; other codes are just lower-cased,
    // "DE" to "de".
    if (lang == "IC") {
        display = "is";
    } else {
        for (char c : lang) display.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
    }
    std::optional<std::string> found = regionName(key, display.c_str());
    if (!found) found = regionName(key, "en");
    std::string result = found ? *found : key;
    // The bare code is cached too, so an unknown region is not looked up again until the language
    // changes.
    nameCache.emplace(key, result);
    return result;
}

int nameLookupsForTesting() {
    std::lock_guard<std::mutex> guard(cacheLock);
    return lookups;
}

}  // namespace qvcountry

}  // namespace palomir::trainer::data
