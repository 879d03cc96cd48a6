/*
 * Trims, measures and lower-cases UTF-8 text. Trimming and measuring walk the string through
 * decodeAt, which steps over one character, or over a single byte where the encoding is invalid,
 * so malformed input still moves forward.
 */
#include "core/data/community/CommunityText.h"

#include <cstdint>

namespace palomir::trainer::data::community {

namespace {

// One decoded character: its code point (or the raw byte of an invalid
// sequence) and its length in bytes.
struct Decoded {
    std::uint32_t cp;
    std::size_t len;
    bool valid;
};

// Needs i < s.size(). The lead byte gives the length and its low bits start the code point: C3 A9
// has length 2, 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives 0xE9.
Decoded decodeAt(std::string_view s, std::size_t i) {
    auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return {b, 1, true};
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (len == 0 || b > 0xF4 || i + len > s.size()) return {b, 1, false};
    std::uint32_t cp = b & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k) {
        auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return {b, 1, false};
        cp = (cp << 6) | (c & 0x3F);
    }
    // Indexed by length; rejects overlong forms such as C0 80, which would decode to 0.
    static constexpr std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {b, 1, false};
    return {cp, len, true};
}

// The Unicode White_Space property.
bool isWhiteSpace(std::uint32_t cp) {
    if (cp >= 0x09 && cp <= 0x0D) return true;
    switch (cp) {
        case 0x20: case 0x85: case 0xA0: case 0x1680: case 0x2028: case 0x2029:
        case 0x202F: case 0x205F: case 0x3000:
            return true;
    }
    return cp >= 0x2000 && cp <= 0x200A;
}

}  // namespace

std::string trimUnicodeSpace(std::string_view s) {
    // begin == s.size() means no visible character yet. For " a b " begin becomes 1 and end 4,
    // keeping the inner space.
    std::size_t begin = s.size(), end = 0;
    for (std::size_t i = 0; i < s.size();) {
        Decoded d = decodeAt(s, i);
        if (!(d.valid && isWhiteSpace(d.cp))) {
            if (begin == s.size()) begin = i;
            end = i + d.len;
        }
        i += d.len;
    }
    if (begin >= end) return {};
    return std::string(s.substr(begin, end - begin));
}

bool isBlankText(std::string_view s) { return trimUnicodeSpace(s).empty(); }

std::size_t utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        Decoded d = decodeAt(s, i);
        // U+1F600 counts 2; an invalid byte counts 1.
        n += d.valid && d.cp > 0xFFFF ? 2 : 1;
        i += d.len;
    }
    return n;
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace palomir::trainer::data::community
