/*
 * Holds the code tables behind the settings choices and answers lookups on them. Each table is
 * built on first use and returned by reference, so callers share one copy. A flag takes two steps:
 * the language code becomes a region, then the region's letters become emoji characters.
 */
#include "app/settings/PalomirCatalog.h"

#include <map>

namespace brevanto::app {

const std::vector<PalomirCatalog::Entry>& PalomirCatalog::languages() {
    static const std::vector<Entry> v{{"DE", "Deutsch"},     {"EN", "English"},  {"FR", "Français"},
                                      {"NL", "Nederlands"},  {"SL", "Slovenščina"}, {"IC", "Íslenska"},
                                      {"RO", "Română"}};
    return v;
}

const std::vector<PalomirCatalog::Entry>& PalomirCatalog::uiOnlyLanguages() {
    static const std::vector<Entry> v{
        {"BG", "Български"}, {"CS", "Čeština"},  {"DA", "Dansk"},     {"EL", "Ελληνικά"}, {"ES", "Español"},
        {"ET", "Eesti"},     {"FI", "Suomi"},    {"GA", "Gaeilge"},   {"HR", "Hrvatski"}, {"HU", "Magyar"},
        {"IT", "Italiano"},  {"LT", "Lietuvių"}, {"LV", "Latviešu"},  {"MT", "Malti"},    {"PL", "Polski"},
        {"PT", "Português"}, {"RU", "Русский"},  {"SK", "Slovenčina"}, {"SV", "Svenska"},  {"ZH", "中文"}};
    return v;
}

// The second value is a text key, so unlike a language name it has to be looked up before it is
// shown.
const std::vector<PalomirCatalog::Entry>& PalomirCatalog::licenses() {
    static const std::vector<Entry> v{{"PPL_A", "license.ppl_a"}, {"PPL_H", "license.ppl_h"},
                                      {"SPL", "license.spl"},     {"BPLG", "license.bplg"},
                                      {"BPLH", "license.bplh"},   {"GPL", "license.gpl"}};
    return v;
}

const std::vector<PalomirCatalog::Entry>& PalomirCatalog::radioLicenses() {
    static const std::vector<Entry> v{
        {"BZF_II", "license.bzf_ii"}, {"BZF_I", "license.bzf_i"}, {"AZF", "license.azf"}};
    return v;
}

// The match is case-sensitive: "en" finds nothing. Language and region often differ ("SL" gives
// "SI", "EL" gives "GR"), so a language added to the tables needs an entry here too, or it gets
// the white flag.
std::string PalomirCatalog::flagRegion(const std::string& code) {
    static const std::map<std::string, std::string> regions{
        {"DE", "DE"}, {"EN", "GB"}, {"FR", "FR"}, {"NL", "NL"}, {"SL", "SI"}, {"IC", "IS"}, {"RO", "RO"},
        {"ES", "ES"}, {"MT", "MT"}, {"IT", "IT"}, {"PT", "PT"}, {"PL", "PL"}, {"CS", "CZ"}, {"SK", "SK"},
        {"HU", "HU"}, {"SV", "SE"}, {"DA", "DK"}, {"RU", "RU"}, {"FI", "FI"}, {"ET", "EE"}, {"LV", "LV"},
        {"LT", "LT"}, {"EL", "GR"}, {"BG", "BG"}, {"HR", "HR"}, {"GA", "IE"}, {"ZH", "CN"}};
    const auto it = regions.find(code);
    return it == regions.end() ? std::string() : it->second;
}

namespace {
// UTF-8 of one code point.
void append(std::string& out, char32_t c) {
    if (c < 0x80) out += char(c);
    else if (c < 0x800) { out += char(0xC0 | (c >> 6)); out += char(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F));
    } else {
        // Four bytes from 0x10000 up: 0x1F1E6 becomes F0 9F 87 A6.
        out += char(0xF0 | (c >> 18)); out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F));
    }
}
}  // namespace

std::string PalomirCatalog::flag(const std::string& code) {
    const std::string region = flagRegion(code);
    std::string out;
    if (region.empty()) {
        append(out, 0x1F3F3);
        append(out, 0xFE0F);
        return out;
    }
    // Each letter becomes its regional indicator by its distance from 'A': "GB" gives 0x1F1EC and
    // 0x1F1E7. This needs upper-case A to Z, which the values in flagRegion keep to.
    for (char c : region) append(out, char32_t(0x1F1E6 + (c - 'A')));
    return out;
}

std::string PalomirCatalog::languageName(const std::string& code) {
    for (const auto* table : {&languages(), &uiOnlyLanguages()})
        for (const auto& [c, name] : *table)
            if (c == code) return name;
    return code;
}

// False for an unknown code as well as for a catalogue language.
bool PalomirCatalog::isUiOnly(const std::string& code) {
    for (const auto& [c, name] : uiOnlyLanguages())
        if (c == code) return true;
    return false;
}

}  // namespace brevanto::app
