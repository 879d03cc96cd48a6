/*
 * Finds the display name of a radio area by asking the UI texts first and a built-in German map
 * second, with the id itself as the last resort.
 */
#include "core/i18n/RadioAreaStrings.h"

#include "core/i18n/UiStrings.h"

namespace palomir::trainer::i18n {

RadioAreaStrings::RadioAreaStrings()
    : fallbackNames_{
          {"basics", "Grundlagen & Abkürzungen"},
          {"qcodes", "Q-Gruppen"},
          {"messages", "Meldungsarten & Rangfolge"},
          {"callsigns", "Buchstabieren & Rufzeichen"},
          {"atsUnits", "Flugverkehrsdienste"},
          {"phraseology", "Sprechgruppen & Anrufe"},
          {"readback", "Funkprobe & Wiederholung"},
          {"reports", "Standort- & Flugmeldungen"},
          {"weather", "Wetter & METAR"},
          {"emergency", "Not- & Ausfallverfahren"},
          {"equipment", "Funkgeräte & Ausbreitung"},
          {"rules", "Maßeinheiten & Luftverkehrsregeln"},
          {"signals", "Signale & Flugplatzverkehr"},
          {"airspace", "Lufträume & Flughöhen"},
          {"navigation", "Navigation & Radar"},
          {"flightplan", "Flugplan & Ausrüstung"},
      } {}

const RadioAreaStrings& RadioAreaStrings::shared() {
    static const auto& instance = *new RadioAreaStrings();
    return instance;
}

std::string RadioAreaStrings::name(std::string_view lang, std::string_view areaId) {
    // The key stays in a named local because the result is compared with it below and may be a
    // view into it.
    std::string key = "radio.area.";
    key.append(areaId);
    std::string_view text = UiStrings::get(lang, std::string_view(key));
    // UiStrings signals a missing text by returning the key, so equality means not found.
    if (text != key) return std::string(text);
    const auto& fallbacks = shared().fallbackNames_;
    // The map's std::less<> comparator lets find() take the string_view without building a string.
    if (auto it = fallbacks.find(areaId); it != fallbacks.end()) return it->second;
    return std::string(areaId);
}

}  // namespace palomir::trainer::i18n
