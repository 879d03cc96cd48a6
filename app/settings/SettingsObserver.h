#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/NotificationCenter.h"
#include "app/platform/StudyCalendar.h"
#include "app/settings/BackgroundMotion.h"
#include "core/data/AppSettings.h"
#include "core/data/catalog/CatalogInfoRepository.h"
#include "core/domain/GameState.h"
#include "core/util/Clock.h"
#include "core/util/async/Future.h"

namespace palomir::trainer {
class PalomirApp;
}

namespace brevanto::app {

// What the settings mirror reads and writes of the core. The shell fills it
// from the facade; tests hand in their own functions.
struct SettingsObserverCore {
    using AppSettings = palomir::trainer::data::AppSettings;
    using CatalogInfo = palomir::trainer::data::CatalogInfo;
    using GameState = palomir::trainer::domain::GameState;
    template <class T>
    using Future = palomir::trainer::async::Future<T>;

    // settingsRepository.state, read now (memory only)
    std::function<AppSettings()> state;
    std::function<Future<AppSettings>()> load;
    std::function<Future<void>(bool)> setLanguageSwitchEnabled;
    std::function<Future<void>(std::string)> setSelectedLicense;
    std::function<Future<void>(std::string)> setDisplayLanguage;
    std::function<Future<void>(bool)> setExamMode;
    std::function<Future<void>(std::string)> setSelectedTheme;
    std::function<Future<void>(bool)> setCockpitClockEnabled;
    std::function<Future<void>(std::string)> setCockpitClockMode;
    std::function<Future<void>(std::string)> setBackgroundMotion;
    std::function<Future<void>(std::int32_t)> setStudyTimeMinute;
    std::function<Future<void>(bool)> setStudyReminderEnabled;
    std::function<Future<void>(bool, std::string)> setStudyCalendar;
    // catalogInfoRepository.refresh; empty without a backend
    std::function<Future<CatalogInfo>()> refreshCatalog;
    // gameStateRepository.snapshot
    std::function<Future<GameState>()> snapshot;

    // L.lang: the display language of the core's settings record.
    std::string lang() const;

    // Over the core facade; the facade must outlive the observer.
    static SettingsObserverCore fromFacade(palomir::trainer::PalomirApp& app);
};

// The app layer's live copy of the student's settings, one per window. Reads
// the core's record every second and publishes the fields that differ;
// setters publish at once and write in the background. It also keeps the
// study reminders and the calendar event in step.
class SettingsObserver : public QObject {
    Q_OBJECT
public:
    using AppSettings = palomir::trainer::data::AppSettings;

    enum class Field {
        languageSwitchEnabled,
        selectedLicense,
        displayLanguage,
        examMode,
        selectedTheme,
        cockpitClockEnabled,
        cockpitClockMode,
        backgroundMotion,
        studyTimeMinute,
        studyReminderEnabled,
        studyCalendarEnabled,
        studyCalendarEventId,
        catalogVersion,
    };
    Q_ENUM(Field)

    static constexpr int kPollMs = 1000;

    SettingsObserver(SettingsObserverCore core, std::shared_ptr<NotificationCenter> notifications,
                     std::shared_ptr<StudyCalendarStore> calendar,
                     std::shared_ptr<const palomir::trainer::Clock> clock = palomir::trainer::Clock::system(),
                     QObject* parent = nullptr);
    ~SettingsObserver() override;

    // ---- published fields ----
    bool languageSwitchEnabled() const { return languageSwitchEnabled_; }
    const std::string& selectedLicense() const { return selectedLicense_; }
    const std::string& displayLanguage() const { return displayLanguage_; }
    bool examMode() const { return examMode_; }
    const std::string& selectedTheme() const { return selectedTheme_; }
    bool cockpitClockEnabled() const { return cockpitClockEnabled_; }
    const std::string& cockpitClockMode() const { return cockpitClockMode_; }
    BackgroundMotion backgroundMotion() const { return backgroundMotion_; }
    int studyTimeMinute() const { return studyTimeMinute_; }
    bool studyReminderEnabled() const { return studyReminderEnabled_; }
    bool studyCalendarEnabled() const { return studyCalendarEnabled_; }
    const std::string& studyCalendarEventId() const { return studyCalendarEventId_; }
    const std::string& catalogVersion() const { return catalogVersion_; }

    // UI text of `key` in the published display language.
    QString s(std::string_view key) const;
    std::string text(std::string_view key) const;

    // Stored settings and the catalogue release; `done` runs on the GUI
    // thread once both have been tried (failures change nothing).
    void load(std::function<void()> done = {});

    void setLicense(const std::string& license);
    void setLanguage(const std::string& lang);
    void setTheme(const std::string& themeId);
    void setCockpitClockMode(const std::string& mode);
    void setCockpitClockEnabled(bool enabled);
    void setExamMode(bool enabled);
    void setLanguageSwitch(bool enabled);
    void setBackgroundMotion(BackgroundMotion motion);
    void setStudyTimeMinute(int minute);

    // `done` gets the state the reminder toggle shows afterwards.
    void setStudyReminder(bool on, std::function<void(bool)> done = {});
    // Switches reminders off when the desktop no longer allows notifications.
    void syncReminderAuthorization(std::function<void()> done = {});
    // Rebuilds the pending reminders when they are on.
    void rescheduleReminders();
    // `done` gets the state the calendar toggle shows afterwards.
    void setStudyCalendar(bool on, int goalMinutes, std::function<void(bool)> done = {});

    // False when the desktop fires reminders with the app closed (or none
    // are set up yet); true when they show only while the app runs.
    bool remindersNeedOpenApp() const;
    // The file the last calendar event went into when no desktop calendar
    // took it; empty otherwise.
    const QString& calendarFile() const { return calendarFile_; }
    bool calendarBusy() const { return calendarBusy_; }
    // How the last try to add the event ended (none while one runs or after
    // switching it off).
    enum class CalendarOutcome { none, added, failed };
    CalendarOutcome calendarOutcome() const { return calendarOutcome_; }

    // One poll now (tests; the timer does the same every second).
    void poll();
    // Rebuilds started and finished (tests wait on them).
    int reschedulesStarted() const { return reschedulesStarted_; }
    int reschedulesFinished() const { return reschedulesFinished_; }

signals:
    // Every assignment of a published field, equal values included.
    void changed(SettingsObserver::Field field);
    // A write of the core failed; the field shows the stored value again.
    void writeFailed();
    void reminderDeliveryChanged();

private:
    void apply(const AppSettings& s);
    void publish(Field f) { emit changed(f); }
    template <class F>
    void write(palomir::trainer::async::Future<void> f, F then);

    SettingsObserverCore core_;
    std::shared_ptr<NotificationCenter> notifications_;
    std::shared_ptr<StudyCalendarStore> calendar_;
    std::shared_ptr<const palomir::trainer::Clock> clock_;

    bool languageSwitchEnabled_ = false;
    std::string selectedLicense_ = "PPL_A";
    std::string displayLanguage_ = "DE";
    bool examMode_ = false;
    std::string selectedTheme_ = AppSettings::DEFAULT_THEME;
    bool cockpitClockEnabled_ = false;
    std::string cockpitClockMode_ = "today";
    BackgroundMotion backgroundMotion_ = BackgroundMotion::off;
    int studyTimeMinute_ = AppSettings::DEFAULT_STUDY_MINUTE;
    bool studyReminderEnabled_ = false;
    bool studyCalendarEnabled_ = false;
    std::string studyCalendarEventId_;
    std::string catalogVersion_ = palomir::trainer::data::CatalogInfo::DEFAULT_VERSION;

    QString calendarFile_;
    bool calendarBusy_ = false;
    CalendarOutcome calendarOutcome_ = CalendarOutcome::none;
    QTimer poller_;
    int reschedulesStarted_ = 0;
    int reschedulesFinished_ = 0;
};

}  // namespace brevanto::app
