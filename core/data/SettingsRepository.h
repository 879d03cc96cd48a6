#pragma once
#include <memory>
#include <mutex>
#include <string>

#include "core/data/AppSettings.h"
#include "core/db/PalomirDatabase.h"
#include "core/util/async/Future.h"
#include "core/util/async/StateValue.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data {

// The student's choices as rows of the settings table, published as one
// observable record. The only reader and writer of these rows.
class SettingsRepository {
public:
    SettingsRepository(std::shared_ptr<db::PalomirDatabase> db, std::string defaultLanguage,
                       async::WorkerPool& pool = async::WorkerPool::shared());

    // The current record; never blocks. Holds the initial record until load().
    const async::StateValue<AppSettings>& state() const { return state_; }

    async::Future<AppSettings> load();
    async::Future<void> setLanguageSwitchEnabled(bool enabled);
    async::Future<void> setSelectedLicense(std::string license);
    async::Future<void> setDisplayLanguage(std::string lang);
    async::Future<void> setExamMode(bool enabled);
    async::Future<void> setSelectedTheme(std::string themeId);
    async::Future<void> setCockpitClockEnabled(bool enabled);
    async::Future<void> setCockpitClockMode(std::string mode);
    async::Future<void> setBackgroundMotion(std::string mode);
    async::Future<void> setStudyTimeMinute(std::int32_t minute);  // clamped to 0..1439
    async::Future<void> setStudyReminderEnabled(bool enabled);
    async::Future<void> setStudyCalendar(bool enabled, std::string eventId);
    // Writes and publishes the eight account-synced fields of `settings`.
    async::Future<void> applyRemote(AppSettings settings);
    // Writes and publishes the defaults of seven account-synced fields (not the language).
    async::Future<void> resetAccountSynced();
    // The installation's identifier, a UUID created and stored on first use.
    async::Future<std::string> deviceId();

    // Reads a stored minute the way load() does: base-10 int32, clamped; else 1080.
    static std::int32_t parseMinute(const std::string& text);
    static std::string newUuid();

private:
    template <class F>
    async::Future<void> put(const char* key, std::string text, F apply);

    std::shared_ptr<db::PalomirDatabase> db_;
    std::string defaultLanguage_;
    db::PalomirDatabaseQueries& queries_;
    async::WorkerPool& pool_;
    async::StateValue<AppSettings> state_;
    // Serialises write-and-publish, so no writer's change is lost from the
    // record and concurrent first deviceId calls share one identifier.
    std::mutex writeMutex_;
};

}  // namespace palomir::trainer::data
