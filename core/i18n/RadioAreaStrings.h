#pragma once
// Names of the radio catalogue's areas from the UI texts under
// "radio.area.<id>", with a built-in German name when no table holds the key.
#include <map>
#include <string>
#include <string_view>

namespace palomir::trainer::i18n {

class RadioAreaStrings {
public:
    static const RadioAreaStrings& shared();

    // An id outside the sixteen areas (ids compare exactly) comes back unchanged.
    static std::string name(std::string_view lang, std::string_view areaId);

    // Area id -> German name, for the sixteen areas.
    const std::map<std::string, std::string, std::less<>>& fallbackNames() const { return fallbackNames_; }

    RadioAreaStrings(const RadioAreaStrings&) = delete;
    RadioAreaStrings& operator=(const RadioAreaStrings&) = delete;

private:
    RadioAreaStrings();
    std::map<std::string, std::string, std::less<>> fallbackNames_;
};

}  // namespace palomir::trainer::i18n
