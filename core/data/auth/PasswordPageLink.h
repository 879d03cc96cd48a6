#pragma once
#include <optional>
#include <string>

namespace palomir::trainer::data::auth {

// The web page where passwords are set and reset, for the student's language.
class PasswordPageLink {
public:
    static const PasswordPageLink& shared();
    // A build setting (BREVANTO_PASSWORD_PAGE_BASE); ends with "/cockpit/".
    static const std::string BASE_URL;

    std::string url(const std::string& language, const std::optional<std::string>& email) const;
    // encodeURIComponent: letters, digits and "-_.!~*'()" stay, every other byte is %XX.
    static std::string encodeUriComponent(const std::string& s);
};

}  // namespace palomir::trainer::data::auth
