/*
 * Builds the address of the password page from a language and an optional email. Both inputs are
 * trimmed and percent-encoded before they are joined to the base, the language as a query
 * parameter and the email in the fragment.
 */
#include "core/data/auth/PasswordPageLink.h"

#include <cctype>
#include <cstring>

#ifndef BREVANTO_PASSWORD_PAGE_BASE
// A build override must be a string literal; the query is appended to it directly.
#define BREVANTO_PASSWORD_PAGE_BASE "https://brevanto.app/cockpit/"
#endif

namespace palomir::trainer::data::auth {

const std::string PasswordPageLink::BASE_URL = BREVANTO_PASSWORD_PAGE_BASE;

const PasswordPageLink& PasswordPageLink::shared() {
    static const PasswordPageLink instance;
    return instance;
}

namespace {
std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}
}  // namespace

std::string PasswordPageLink::encodeUriComponent(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80 && (std::isalnum(c) || std::strchr("-_.!~*'()", c) != nullptr)) out += static_cast<char>(c);
        else { out += '%'; out += hex[c >> 4]; out += hex[c & 15]; }
    }
    return out;
}

std::string PasswordPageLink::url(const std::string& language, const std::optional<std::string>& email) const {
    std::string lang = trim(language);
    for (auto& c : lang) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Runs after trimming and lowercasing, so " IC " also becomes "is" and a blank language
    // becomes "de".
    if (lang.empty()) lang = "de";
    else if (lang == "ic") lang = "is";
    std::string part;
    if (email) {
        std::string e = trim(*email);
        if (!e.empty()) part = "#email=" + encodeUriComponent(e);
    }
    return BASE_URL + "?passwort=1&lang=" + encodeUriComponent(lang) + part;
}

}  // namespace palomir::trainer::data::auth
