/*
 * Stores each setting as a text row and keeps the same values in state_, the record that observers
 * read. A setter runs on the worker pool, takes writeMutex_, writes its row and only then updates
 * the record, so a failed write leaves the record as it was. load() goes the other way and
 * rebuilds the whole record from the rows, with a default for each missing one. applyRemote and
 * resetAccountSynced write several rows and publish them in a single update, keeping the fields
 * that belong to this device.
 */
#include "core/data/SettingsRepository.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <stdexcept>

#include "core/util/SecureRandom.h"

namespace palomir::trainer::data {

namespace {

// Keys of the stored rows. Changing one leaves existing values behind under the old key, and
// load() would then return the default. They are string literals, so a queued job can hold the
// bare pointer.
const char* kLangSwitch = "lang_switch_enabled";
const char* kLicense = "selected_license";
const char* kDisplayLanguage = "display_language";
const char* kExamMode = "exam_mode";
const char* kTheme = "selected_theme";
const char* kClockEnabled = "cockpit_clock_enabled";
const char* kClockMode = "cockpit_clock_mode";
const char* kMotion = "background_motion";
const char* kStudyMinute = "study_time_minute";
const char* kReminder = "study_reminder_enabled";
const char* kCalendarEnabled = "study_calendar_enabled";
const char* kCalendarEventId = "study_calendar_event_id";
const char* kDeviceId = "device_id";

// load() takes only the exact text "true" as on, so both sides must keep this spelling.
std::string boolText(bool v) { return v ? "true" : "false"; }

// Minutes of a day: 1439 is 23 * 60 + 59, or 23:59. The limit is applied in 64 bits, before
// narrowing.
std::int32_t clampMinute(std::int64_t m) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(m, 0, 1439)); }

AppSettings initial(const std::string& lang) {
    AppSettings s;
    s.displayLanguage = lang;
    return s;
}

}  // namespace

// state_ is built from the member defaultLanguage_, since the parameter has been moved from by
// then. This relies on defaultLanguage_ being declared before state_.
SettingsRepository::SettingsRepository(std::shared_ptr<db::PalomirDatabase> db, std::string defaultLanguage,
                                       async::WorkerPool& pool)
    : db_(std::move(db)), defaultLanguage_(std::move(defaultLanguage)), queries_(db_->palomirDatabaseQueries()),
      pool_(pool), state_(initial(defaultLanguage_)) {}

// "+90" gives 90, "-5" gives 0 and "1500" gives 1439. An empty text, "12x" and a number too large
// for 32 bits give the default instead.
std::int32_t SettingsRepository::parseMinute(const std::string& text) {
    std::string_view v = text;
    // from_chars does not accept a leading plus, so it is removed here.
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    // from_chars takes a '-' itself; a sign must be followed by digits only.
    if (v.empty() || (v.front() != '-' && (v.front() < '0' || v.front() > '9'))) return AppSettings::DEFAULT_STUDY_MINUTE;
    // Catches "+-5", which has become "-5" by now and would pass the check above. `v` is not empty
    // here, so neither is `text`.
    if (text.front() == '+' && v.front() == '-') return AppSettings::DEFAULT_STUDY_MINUTE;
    std::int32_t out = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // Requires the whole text to be used up, so "90 " with a trailing space is refused too.
    if (ec != std::errc{} || end != v.data() + v.size()) return AppSettings::DEFAULT_STUDY_MINUTE;
    return clampMinute(out);
}

std::string SettingsRepository::newUuid() {
    unsigned char b[16];
    // Fails rather than building an identifier from bytes that were not filled.
    if (!secureRandomBytes(b, sizeof b)) throw std::runtime_error("Secure random source failed");
    // The mask keeps the low four bits and the high ones are set: 0xab becomes 0x4b. In the same
    // way 0xff in byte 8 becomes 0xbf.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // RFC variant
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits: 32 digits
        // and 4 dashes fill the 36 reserved above.
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0x0f];
    }
    return out;
}

async::Future<AppSettings> SettingsRepository::load() {
    return pool_.submit([this] {
        // Held from reading the rows until the record is set. Otherwise a setter could finish in
        // between and its change would be overwritten by the older rows.
        std::lock_guard lock(writeMutex_);
        std::map<std::string, std::string> rows;
        for (auto& r : queries_.allSettings().executeAsList()) rows.emplace(r.key, r.value_);
        auto text = [&](const char* key, const std::string& def) {
            auto it = rows.find(key);
            return it == rows.end() ? def : it->second;
        };
        // A missing row and any text other than "true" both read as off.
        auto flag = [&](const char* key) {
            auto it = rows.find(key);
            return it != rows.end() && it->second == "true";
        };
        AppSettings s;
        s.languageSwitchEnabled = flag(kLangSwitch);
        s.selectedLicense = text(kLicense, "PPL_A");
        s.displayLanguage = text(kDisplayLanguage, defaultLanguage_);
        s.examMode = flag(kExamMode);
        s.selectedTheme = text(kTheme, AppSettings::DEFAULT_THEME);
        s.cockpitClockEnabled = flag(kClockEnabled);
        s.cockpitClockMode = text(kClockMode, "today");
        s.backgroundMotion = text(kMotion, AppSettings::MOTION_OFF);
        auto minute = rows.find(kStudyMinute);
        // A missing row and an unreadable one end at the same default.
        s.studyTimeMinute = minute == rows.end() ? AppSettings::DEFAULT_STUDY_MINUTE : parseMinute(minute->second);
        s.studyReminderEnabled = flag(kReminder);
        s.studyCalendarEnabled = flag(kCalendarEnabled);
        s.studyCalendarEventId = text(kCalendarEventId, "");
        state_.set(s);
        return s;
    });
}

// `text` is the stored form and `apply` makes the same change on the record. The two must agree,
// or the setting would change at the next load().
template <class F>
async::Future<void> SettingsRepository::put(const char* key, std::string text, F apply) {
    return pool_.submit([this, key, text = std::move(text), apply] {
        std::lock_guard lock(writeMutex_);
        queries_.upsertSetting(key, text);
        state_.update([&](AppSettings s) {
            apply(s);
            return s;
        });
    });
}

async::Future<void> SettingsRepository::setLanguageSwitchEnabled(bool v) {
    return put(kLangSwitch, boolText(v), [v](AppSettings& s) { s.languageSwitchEnabled = v; });
}
async::Future<void> SettingsRepository::setSelectedLicense(std::string v) {
    return put(kLicense, v, [v](AppSettings& s) { s.selectedLicense = v; });
}
async::Future<void> SettingsRepository::setDisplayLanguage(std::string v) {
    return put(kDisplayLanguage, v, [v](AppSettings& s) { s.displayLanguage = v; });
}
async::Future<void> SettingsRepository::setExamMode(bool v) {
    return put(kExamMode, boolText(v), [v](AppSettings& s) { s.examMode = v; });
}
async::Future<void> SettingsRepository::setSelectedTheme(std::string v) {
    return put(kTheme, v, [v](AppSettings& s) { s.selectedTheme = v; });
}
async::Future<void> SettingsRepository::setCockpitClockEnabled(bool v) {
    return put(kClockEnabled, boolText(v), [v](AppSettings& s) { s.cockpitClockEnabled = v; });
}
async::Future<void> SettingsRepository::setCockpitClockMode(std::string v) {
    return put(kClockMode, v, [v](AppSettings& s) { s.cockpitClockMode = v; });
}
async::Future<void> SettingsRepository::setBackgroundMotion(std::string v) {
    return put(kMotion, v, [v](AppSettings& s) { s.backgroundMotion = v; });
}
async::Future<void> SettingsRepository::setStudyTimeMinute(std::int32_t minute) {
    // Limited once, before both uses, so the row and the record hold the same minute: 1500 is
    // stored and published as 1439.
    const std::int32_t m = clampMinute(minute);
    return put(kStudyMinute, std::to_string(m), [m](AppSettings& s) { s.studyTimeMinute = m; });
}
async::Future<void> SettingsRepository::setStudyReminderEnabled(bool v) {
    return put(kReminder, boolText(v), [v](AppSettings& s) { s.studyReminderEnabled = v; });
}

async::Future<void> SettingsRepository::setStudyCalendar(bool enabled, std::string eventId) {
    return pool_.submit([this, enabled, eventId = std::move(eventId)] {
        std::lock_guard lock(writeMutex_);
        queries_.upsertSetting(kCalendarEnabled, boolText(enabled));
        queries_.upsertSetting(kCalendarEventId, eventId);
        // Both fields change in one update, so an observer does not see the new switch with the
        // previous event id.
        state_.update([&](AppSettings s) {
            s.studyCalendarEnabled = enabled;
            s.studyCalendarEventId = eventId;
            return s;
        });
    });
}

async::Future<void> SettingsRepository::applyRemote(AppSettings remote) {
    return pool_.submit([this, remote = std::move(remote)] {
        std::lock_guard lock(writeMutex_);
        queries_.upsertSetting(kLangSwitch, boolText(remote.languageSwitchEnabled));
        queries_.upsertSetting(kLicense, remote.selectedLicense);
        queries_.upsertSetting(kDisplayLanguage, remote.displayLanguage);
        queries_.upsertSetting(kExamMode, boolText(remote.examMode));
        queries_.upsertSetting(kTheme, remote.selectedTheme);
        queries_.upsertSetting(kClockEnabled, boolText(remote.cockpitClockEnabled));
        queries_.upsertSetting(kClockMode, remote.cockpitClockMode);
        queries_.upsertSetting(kStudyMinute, std::to_string(remote.studyTimeMinute));
        // Starts from the remote record and puts back the four fields that stay with this device.
        // A new device-only field must be added here, or the remote value would replace it.
        state_.update([&](const AppSettings& current) {
            AppSettings s = remote;
            s.backgroundMotion = current.backgroundMotion;
            s.studyReminderEnabled = current.studyReminderEnabled;
            s.studyCalendarEnabled = current.studyCalendarEnabled;
            s.studyCalendarEventId = current.studyCalendarEventId;
            return s;
        });
    });
}

async::Future<void> SettingsRepository::resetAccountSynced() {
    return pool_.submit([this] {
        std::lock_guard lock(writeMutex_);
        // A default-constructed record is the source for both the rows and the published fields,
        // so the two cannot differ.
        const AppSettings d;
        queries_.upsertSetting(kLangSwitch, boolText(d.languageSwitchEnabled));
        queries_.upsertSetting(kLicense, d.selectedLicense);
        queries_.upsertSetting(kExamMode, boolText(d.examMode));
        queries_.upsertSetting(kTheme, d.selectedTheme);
        queries_.upsertSetting(kClockEnabled, boolText(d.cockpitClockEnabled));
        queries_.upsertSetting(kClockMode, d.cockpitClockMode);
        queries_.upsertSetting(kStudyMinute, std::to_string(d.studyTimeMinute));
        // Starts from the current record, the reverse of applyRemote: a field not named here keeps
        // its value.
        state_.update([&](AppSettings s) {
            s.languageSwitchEnabled = d.languageSwitchEnabled;
            s.selectedLicense = d.selectedLicense;
            s.examMode = d.examMode;
            s.selectedTheme = d.selectedTheme;
            s.cockpitClockEnabled = d.cockpitClockEnabled;
            s.cockpitClockMode = d.cockpitClockMode;
            s.studyTimeMinute = d.studyTimeMinute;
            return s;
        });
    });
}

async::Future<std::string> SettingsRepository::deviceId() {
    return pool_.submit([this] {
        // Covers the search and the insert together; without it, two first calls could each miss
        // the row and return different identifiers.
        std::lock_guard lock(writeMutex_);
        for (auto& r : queries_.allSettings().executeAsList()) {
            if (r.key == kDeviceId) return r.value_;
        }
        std::string id = newUuid();
        // Stored before it is returned, so a failed write fails the call instead of handing out an
        // identifier that would not be found again.
        queries_.upsertSetting(kDeviceId, id);
        return id;
    });
}

}  // namespace palomir::trainer::data
