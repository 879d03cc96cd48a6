/*
 * Renders the settings as one line of text and hashes them for unordered containers. Both
 * functions list the fields by hand, while equality is generated from the struct, so a new field
 * has to be added to both lists here.
 */
#include "core/data/AppSettings.h"

#include "core/util/Hash.h"

namespace palomir::trainer::data {

std::string AppSettings::toString() const {
    // Spells booleans as words, since std::to_string would print them as 1 and 0.
    auto b = [](bool v) { return v ? std::string("true") : std::string("false"); };
    return "AppSettings(languageSwitchEnabled=" + b(languageSwitchEnabled) + ", selectedLicense=" + selectedLicense +
           ", displayLanguage=" + displayLanguage + ", examMode=" + b(examMode) + ", selectedTheme=" + selectedTheme +
           ", cockpitClockEnabled=" + b(cockpitClockEnabled) + ", cockpitClockMode=" + cockpitClockMode +
           ", backgroundMotion=" + backgroundMotion + ", studyTimeMinute=" + std::to_string(studyTimeMinute) +
           ", studyReminderEnabled=" + b(studyReminderEnabled) + ", studyCalendarEnabled=" + b(studyCalendarEnabled) +
           ", studyCalendarEventId=" + studyCalendarEventId + ")";
}

}  // namespace palomir::trainer::data

// Covers the same fields as the equality operator, so equal settings get equal hashes.
std::size_t std::hash<palomir::trainer::data::AppSettings>::operator()(
    const palomir::trainer::data::AppSettings& s) const {
    return palomir::trainer::hashing::all(s.languageSwitchEnabled, s.selectedLicense, s.displayLanguage, s.examMode,
                                          s.selectedTheme, s.cockpitClockEnabled, s.cockpitClockMode,
                                          s.backgroundMotion, s.studyTimeMinute, s.studyReminderEnabled,
                                          s.studyCalendarEnabled, s.studyCalendarEventId);
}
