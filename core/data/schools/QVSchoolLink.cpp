/*
 * Turns the contact fields of a school into links, or into nothing when the text does not qualify.
 * mail() trims, checks and then encodes; web() encodes before it checks the host, so that check
 * sees percent escapes; tel() picks out the characters it can use and ignores the rest. Encoding
 * has two layers: percentEncodeQuery leaves marks such as & and = alone, and
 * percentEncodeQueryValue runs on top of it for a single value, where they must not appear. The
 * text is handled as UTF-8 bytes, with ICU where whole characters matter.
 */
#include "core/data/schools/QVSchoolLink.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <charconv>
#include <cstring>

namespace palomir::trainer::data::link {
namespace {

bool isWhite(UChar32 c) { return u_isUWhiteSpace(c) || c == '\n' || c == '\r'; }

// Trims Unicode white space and line breaks at both ends.
std::string_view trimmed(std::string_view s) {
    const auto* b = reinterpret_cast<const uint8_t*>(s.data());
    int32_t start = 0, len = int32_t(s.size());
    while (start < len) {
        int32_t i = start;
        UChar32 c;
        U8_NEXT(b, i, len, c);
        // A malformed sequence gives a negative `c` and ends the trimming, so broken bytes stay in
        // the text for the caller's own checks.
        if (c < 0 || !isWhite(c)) break;
        start = i;
    }
    int32_t end = len;
    // Steps back by whole characters, so a no-break space (two bytes) goes in one piece. For text
    // that is all white, `start` has already reached `len` and the result is empty.
    while (end > start) {
        int32_t i = end;
        UChar32 c;
        U8_PREV(b, 0, i, c);
        if (c < 0 || !isWhite(c)) break;
        end = i;
    }
    return s.substr(std::size_t(start), std::size_t(end - start));
}

bool queryChar(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // strchr also finds the closing zero of its list, so without the last test a zero byte would
    // count as allowed. "%" is not in the list: encoding a text twice turns %20 into %2520.
    return std::strchr("-._~!$&'()*+,;=:@/?", c) != nullptr && c != 0;
}

// True for combining marks, the zero-width joiner and spacing marks: characters that belong to the
// one before them.
bool continuesCluster(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || c == 0x200D ||
           u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_SPACING_MARK;
}

// `prefix` must be lower case, as only `s` is folded, and only for ASCII letters.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string percentEncodeQuery(std::string_view text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // A plain char may be negative for bytes from 0x80 up and would then index outside `hex`.
        // The byte C3 gives 12 and 3, so "é" (C3 A9) becomes %C3%A9.
        const auto c = static_cast<unsigned char>(ch);
        if (queryChar(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string percentEncodeQueryValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Replaces marks after the first pass, so the "%" of %26 is not encoded again: "A & B" goes
    // through A%20&%20B to A%20%26%20B.
    for (char ch : percentEncodeQuery(text)) {
        // Marks that end or split a query value: "A & B" must stay one search
        // ("#" is never kept by the query set).
        switch (ch) {
            case '&': out += "%26"; break;
            case '=': out += "%3D"; break;
            case '+': out += "%2B"; break;
            case ';': out += "%3B"; break;
            default: out.push_back(ch);
        }
    }
    return out;
}

std::string coordinateText(double v) {
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same value,
    // with a dot in any locale; `fixed` rules out exponents. 48.0 comes out as "48" and gets its
    // ".0" below.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string s = ec == std::errc() ? std::string(buf, end) : std::to_string(v);
    if (s.find('.') == std::string::npos) s += ".0";
    return s;
}

std::optional<std::string> tel(std::string_view phone) {
    const auto* b = reinterpret_cast<const uint8_t*>(phone.data());
    const int32_t len = int32_t(phone.size());
    std::string kept;
    bool first = true;
    for (int32_t i = 0; i < len;) {
        UChar32 c;
        U8_NEXT(b, i, len, c);
        // The character with everything that continues it.
        bool single = true;
        // Gathers the marks after a character, so that a digit drawn as a keycap (a digit followed
        // by U+20E3) is seen as one symbol and not kept as a digit.
        while (i < len) {
            int32_t j = i;
            UChar32 d;
            U8_NEXT(b, j, len, d);
            if (d < 0 || !continuesCluster(d)) break;
            single = false;
            i = j;
        }
        if (single && c >= '0' && c <= '9') kept.push_back(char(c));
        else if (single && c == '+' && first) kept.push_back('+');
        first = false;
    }
    // The plus counts towards the three: "+12" gives a link, "12" does not.
    if (kept.size() < 3) return std::nullopt;
    return "tel:" + kept;
}

std::optional<std::string> mail(std::string_view email) {
    const std::string_view t = trimmed(email);
    if (t.empty()) return std::nullopt;
    const std::size_t at = t.find('@');
    // Refuses a text without "@", with nothing before or after it, or with a second one.
    if (at == std::string_view::npos || at == 0 || at + 1 >= t.size() || t.find('@', at + 1) != std::string_view::npos)
        return std::nullopt;
    for (char ch : t) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F || std::strchr("?&#,;%<>", c)) return std::nullopt;
    }
    // Blanks outside ASCII (no-break space and the like).
    const auto* b = reinterpret_cast<const uint8_t*>(t.data());
    // Malformed UTF-8 is refused here too. Letters outside ASCII pass and are encoded at the end,
    // while "@" is in the kept set and stays as it is.
    for (int32_t i = 0; i < int32_t(t.size());) {
        UChar32 c;
        U8_NEXT(b, i, int32_t(t.size()), c);
        if (c < 0 || u_isUWhiteSpace(c)) return std::nullopt;
    }
    return "mailto:" + percentEncodeQuery(t);
}

std::optional<std::string> web(std::string_view address) {
    const std::string_view t = trimmed(address);
    if (t.empty()) return std::nullopt;
    std::string text = startsWithNoCase(t, "http") ? std::string(t) : "https://" + std::string(t);
    // Characters a URL may hold as they stand; anything else is encoded.
    bool plain = true;
    // "%" and "#" count as plain here although percentEncodeQuery would encode them. A text that
    // is plain throughout must therefore bypass the encoder, or its %20 would become %2520.
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (!(queryChar(c) || c == '%' || c == '#' || c == '[' || c == ']')) plain = false;
    }
    if (!plain) text = percentEncodeQuery(text);
    // Tested after encoding, which works because ":" and "/" are kept as they stand. The numbers
    // are the lengths of the prefixes.
    std::size_t schemeEnd;
    if (startsWithNoCase(text, "https://")) schemeEnd = 8;
    else if (startsWithNoCase(text, "http://")) schemeEnd = 7;
    else return std::nullopt;
    // The authority ends at the first "/", "?" or "#", so a colon or "@" in the path plays no
    // part. From "user@host:81/a" this takes "user@host:81"; the user part is cut at the last "@",
    // leaving host "host" and port "81".
    const std::size_t authEnd = text.find_first_of("/?#", schemeEnd);
    std::string_view authority = std::string_view(text).substr(schemeEnd, authEnd == std::string::npos ? std::string::npos
                                                                                                      : authEnd - schemeEnd);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view host = authority, port;
    // A bracketed IPv6 host holds colons itself, so it must be split before the search for a port
    // colon: "[a::b]:80" gives "a::b" and "80".
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':') return std::nullopt;
            port = host.substr(close + 2);
        }
        host = host.substr(1, close - 1);
        for (char c : host)
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return std::nullopt;
    } else {
        if (auto colon = host.find(':'); colon != std::string_view::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
        }
        // In m%C3%BCnchen both escapes are 0x80 or more and are skipped as three characters each;
        // %2F is 47 and refuses the host. The hex digits are tested before stoi, which would throw
        // on other text.
        for (std::size_t i = 0; i < host.size(); ++i) {
            const auto c = static_cast<unsigned char>(host[i]);
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                c == '_')
                continue;
            // An encoded byte is fine only as part of a non-ASCII (international) name.
            if (c == '%' && i + 2 < host.size() && std::isxdigit(static_cast<unsigned char>(host[i + 1])) &&
                std::isxdigit(static_cast<unsigned char>(host[i + 2])) &&
                std::stoi(std::string(host.substr(i + 1, 2)), nullptr, 16) >= 0x80) {
                i += 2;
                continue;
            }
            return std::nullopt;
        }
    }
    if (host.empty()) return std::nullopt;
    // An empty port passes, "80a" does not.
    for (char c : port)
        if (c < '0' || c > '9') return std::nullopt;
    return text;
}

// Appends its own "?", so `mapsBase` must not carry a query yet. Coordinates hold only digits,
// dots and minus signs and need no encoding; the free text of a search does.
std::optional<std::string> directions(const FlightSchool& school, std::string_view mapsBase) {
    if (school.hasCoordinates())
        return std::string(mapsBase) + "?daddr=" + coordinateText(*school.lat) + "," + coordinateText(*school.lon);
    const std::string search = school.name + " " + (school.address.empty() ? school.city : school.address);
    return std::string(mapsBase) + "?q=" + percentEncodeQueryValue(search);
}

}  // namespace palomir::trainer::data::link
