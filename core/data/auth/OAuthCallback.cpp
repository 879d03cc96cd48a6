/*
 * Turns a redirect address into a map of decoded parameters and provides the percent coding for
 * such values. The parser cuts the address into fragment and query, and one helper splits each
 * piece into pairs before decoding, so an encoded "&" or "=" inside a value cannot break a pair
 * apart.
 */
#include "core/data/auth/OAuthCallback.h"

#include <cctype>

namespace palomir::trainer::data::auth {

std::string percentEncodeAll(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        // The range check comes first because isalnum depends on the locale and could accept bytes
        // above 127. Byte 0xC3 becomes "%C3".
        if (c < 0x80 && std::isalnum(c)) out += static_cast<char>(c);
        else { out += '%'; out += hex[c >> 4]; out += hex[c & 15]; }
    }
    return out;
}

std::string percentDecode(const std::string& s) {
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A "%" without two hex digits after it is copied as it stands, so "%4" and "%zz" survive
        // unchanged. Decoding is a single pass: "%2541" gives "%41", not "A".
        if (s[i] == '%' && i + 2 < s.size()) {
            int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];  // "+" stays "+"
    }
    return out;
}

namespace {
void ingest(const std::string& text, std::map<std::string, std::string>& into) {
    if (text.empty()) return;
    std::size_t start = 0;
    // The bound includes size() so that a trailing "&" ends in one empty part, which is then
    // skipped.
    while (start <= text.size()) {
        std::size_t amp = text.find('&', start);
        std::string part = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        std::size_t eq = part.find('=');
        // Parts without "=" or with nothing before it are dropped. Only the first "=" splits, so
        // "a=b=c" gives "a" the value "b=c".
        if (eq != std::string::npos && eq != 0) {
            std::string key = percentDecode(part.substr(0, eq));
            if (!key.empty() && !into.count(key)) into.emplace(key, percentDecode(part.substr(eq + 1)));
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
}
}  // namespace

std::map<std::string, std::string> parseCallbackParams(const std::string& address) {
    std::map<std::string, std::string> params;
    auto hash = address.find('#');
    auto query = address.find('?');
    if (hash != std::string::npos) ingest(address.substr(hash + 1), params);
    if (query != std::string::npos) {
        std::size_t end = hash != std::string::npos && hash > query ? hash : address.size();
        ingest(address.substr(query + 1, end - query - 1), params);
    }
    return params;
}

}  // namespace palomir::trainer::data::auth
