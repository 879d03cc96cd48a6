#pragma once
// The choosable languages, licences and radio certificates of the settings
// screen, in the order it shows them.
#include <string>
#include <utility>
#include <vector>

namespace brevanto::app {

struct PalomirCatalog {
    using Entry = std::pair<std::string, std::string>;

    // Code and native name: the languages of the question catalogue.
    static const std::vector<Entry>& languages();
    // Code and native name: languages of the UI texts only, sorted by code.
    static const std::vector<Entry>& uiOnlyLanguages();
    // Licence code and the UI text key of its label.
    static const std::vector<Entry>& licenses();
    static const std::vector<Entry>& radioLicenses();

    // The flag emoji of a language (exact code); the white flag otherwise.
    static std::string flag(const std::string& code);
    // The region whose flag stands for the language ("EN" -> "GB"); empty without one.
    static std::string flagRegion(const std::string& code);
    // The native name of a language; the code itself when it has none.
    static std::string languageName(const std::string& code);
    static bool isUiOnly(const std::string& code);
};

}  // namespace brevanto::app
