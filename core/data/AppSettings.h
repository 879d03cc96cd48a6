/*
 * Holds the student's settings as a plain copyable value with its defaults, text form, equality
 * and hash.
 */
#pragma once
#include <cstdint>
#include <string>

namespace palomir::trainer::data {

// The student's choices, one value. Defaults are the record's own.
struct AppSettings {
    static constexpr std::int32_t DEFAULT_STUDY_MINUTE = 1080;
    // These are character pointers: comparing a std::string field with one compares text, but
    // comparing two of them compares addresses.
    static constexpr const char* DEFAULT_THEME = "cirrus";
    static constexpr const char* MOTION_OFF = "off";
    static constexpr const char* MOTION_CALM = "calm";
    static constexpr const char* MOTION_LIVELY = "lively";

    bool languageSwitchEnabled = false;
    std::string selectedLicense = "PPL_A";
    std::string displayLanguage = "DE";
    bool examMode = false;
    std::string selectedTheme = DEFAULT_THEME;
    bool cockpitClockEnabled = false;
    std::string cockpitClockMode = "today";
    std::string backgroundMotion = MOTION_OFF;
    std::int32_t studyTimeMinute = DEFAULT_STUDY_MINUTE;
    bool studyReminderEnabled = false;
    bool studyCalendarEnabled = false;
    std::string studyCalendarEventId;

    // Compares member by member, so a new field takes part automatically.
    bool operator==(const AppSettings&) const = default;
    std::string toString() const;
};

}  // namespace palomir::trainer::data

// Must be visible before AppSettings is first used as an unordered key.
template <>
struct std::hash<palomir::trainer::data::AppSettings> {
    std::size_t operator()(const palomir::trainer::data::AppSettings& s) const;
};
