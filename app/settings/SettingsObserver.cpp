#include "app/settings/SettingsObserver.h"

#include "app/platform/GuiDelivery.h"
#include "app/settings/StudyCalendarService.h"
#include "app/settings/StudyReminderScheduler.h"
#include "core/data/PalomirApp.h"
#include "core/i18n/UiStrings.h"

namespace brevanto::app {

namespace async = palomir::trainer::async;
using palomir::trainer::i18n::UiStrings;

namespace {

// The write of an absent core function counts as done at once.
template <class Fn, class... A>
async::Future<void> run(const Fn& fn, A&&... args) {
    if (!fn) return async::readyFuture();
    try {
        return fn(std::forward<A>(args)...);
    } catch (...) {
        async::Promise<void> p;
        p.setError(std::current_exception());
        return p.future();
    }
}

BackgroundMotion motionOf(const std::string& text) {
    if (text == "calm") return BackgroundMotion::calm;
    if (text == "lively") return BackgroundMotion::lively;
    return BackgroundMotion::off;
}

}  // namespace

std::string SettingsObserverCore::lang() const {
    return state ? state().displayLanguage : std::string("DE");
}

SettingsObserverCore SettingsObserverCore::fromFacade(palomir::trainer::PalomirApp& app) {
    SettingsObserverCore c;
    auto repo = app.settingsRepository();
    c.state = [repo] { return repo->state().value(); };
    c.load = [repo] { return repo->load(); };
    c.setLanguageSwitchEnabled = [repo](bool v) { return repo->setLanguageSwitchEnabled(v); };
    c.setSelectedLicense = [repo](std::string v) { return repo->setSelectedLicense(std::move(v)); };
    c.setDisplayLanguage = [repo](std::string v) { return repo->setDisplayLanguage(std::move(v)); };
    c.setExamMode = [repo](bool v) { return repo->setExamMode(v); };
    c.setSelectedTheme = [repo](std::string v) { return repo->setSelectedTheme(std::move(v)); };
    c.setCockpitClockEnabled = [repo](bool v) { return repo->setCockpitClockEnabled(v); };
    c.setCockpitClockMode = [repo](std::string v) { return repo->setCockpitClockMode(std::move(v)); };
    c.setBackgroundMotion = [repo](std::string v) { return repo->setBackgroundMotion(std::move(v)); };
    c.setStudyTimeMinute = [repo](std::int32_t v) { return repo->setStudyTimeMinute(v); };
    c.setStudyReminderEnabled = [repo](bool v) { return repo->setStudyReminderEnabled(v); };
    c.setStudyCalendar = [repo](bool v, std::string id) { return repo->setStudyCalendar(v, std::move(id)); };
    if (auto catalog = app.catalogInfoRepository()) c.refreshCatalog = [catalog] { return catalog->refresh(); };
    auto games = app.gameStateRepository();
    c.snapshot = [games] { return games->snapshot(); };
    return c;
}

SettingsObserver::SettingsObserver(SettingsObserverCore core, std::shared_ptr<NotificationCenter> notifications,
                                   std::shared_ptr<StudyCalendarStore> calendar,
                                   std::shared_ptr<const palomir::trainer::Clock> clock, QObject* parent)
    : QObject(parent),
      core_(std::move(core)),
      notifications_(std::move(notifications)),
      calendar_(std::move(calendar)),
      clock_(std::move(clock)) {
    // First poll one second after construction; load() is sooner.
    poller_.setInterval(kPollMs);
    connect(&poller_, &QTimer::timeout, this, &SettingsObserver::poll);
    poller_.start();
}

SettingsObserver::~SettingsObserver() { poller_.stop(); }

QString SettingsObserver::s(std::string_view key) const { return QString::fromStdString(text(key)); }

std::string SettingsObserver::text(std::string_view key) const {
    return std::string(UiStrings::get(displayLanguage_, key));
}

void SettingsObserver::poll() {
    if (core_.state) apply(core_.state());
}

void SettingsObserver::apply(const AppSettings& s) {
    auto set = [this](auto& field, const auto& value, Field f) {
        if (field == value) return false;
        field = value;
        publish(f);
        return true;
    };
    set(languageSwitchEnabled_, s.languageSwitchEnabled, Field::languageSwitchEnabled);
    set(selectedLicense_, s.selectedLicense, Field::selectedLicense);
    set(displayLanguage_, s.displayLanguage, Field::displayLanguage);
    set(examMode_, s.examMode, Field::examMode);
    set(selectedTheme_, s.selectedTheme, Field::selectedTheme);
    set(cockpitClockEnabled_, s.cockpitClockEnabled, Field::cockpitClockEnabled);
    set(cockpitClockMode_, s.cockpitClockMode, Field::cockpitClockMode);
    set(backgroundMotion_, motionOf(s.backgroundMotion), Field::backgroundMotion);
    // Decided by the reminder flag as published before this pass reaches it.
    if (set(studyTimeMinute_, int(s.studyTimeMinute), Field::studyTimeMinute)) rescheduleReminders();
    set(studyReminderEnabled_, s.studyReminderEnabled, Field::studyReminderEnabled);
    set(studyCalendarEnabled_, s.studyCalendarEnabled, Field::studyCalendarEnabled);
    set(studyCalendarEventId_, s.studyCalendarEventId, Field::studyCalendarEventId);
}

template <class F>
void SettingsObserver::write(async::Future<void> f, F then) {
    gui::onGui(this, f, [then = std::move(then)](const async::Outcome<void>&) mutable { then(); });
}

void SettingsObserver::load(std::function<void()> done) {
    auto finish = [this, done = std::move(done)]() mutable {
        if (!core_.refreshCatalog) {
            if (done) done();
            return;
        }
        async::Future<SettingsObserverCore::CatalogInfo> f;
        try {
            f = core_.refreshCatalog();
        } catch (...) {
            if (done) done();
            return;
        }
        gui::onGui(this, f, [this, done](const async::Outcome<SettingsObserverCore::CatalogInfo>& o) {
            if (o.ok()) {
                catalogVersion_ = o.value().version;
                publish(Field::catalogVersion);
            }
            if (done) done();
        });
    };
    if (!core_.load) {
        finish();
        return;
    }
    async::Future<AppSettings> f;
    try {
        f = core_.load();
    } catch (...) {
        finish();
        return;
    }
    gui::onGui(this, f, [this, finish = std::move(finish)](const async::Outcome<AppSettings>& o) mutable {
        if (o.ok()) apply(o.value());
        finish();
    });
}

void SettingsObserver::setLicense(const std::string& license) {
    selectedLicense_ = license;
    publish(Field::selectedLicense);
    write(run(core_.setSelectedLicense, license), [] {});
}

void SettingsObserver::setLanguage(const std::string& lang) {
    displayLanguage_ = lang;
    publish(Field::displayLanguage);
    // The reminder texts follow the core's language, which this write sets.
    write(run(core_.setDisplayLanguage, lang), [this] { rescheduleReminders(); });
}

void SettingsObserver::setTheme(const std::string& themeId) {
    selectedTheme_ = themeId;
    publish(Field::selectedTheme);
    write(run(core_.setSelectedTheme, themeId), [] {});
}

void SettingsObserver::setCockpitClockMode(const std::string& mode) {
    cockpitClockMode_ = mode;
    publish(Field::cockpitClockMode);
    write(run(core_.setCockpitClockMode, mode), [] {});
}

void SettingsObserver::setCockpitClockEnabled(bool enabled) {
    cockpitClockEnabled_ = enabled;
    publish(Field::cockpitClockEnabled);
    write(run(core_.setCockpitClockEnabled, enabled), [] {});
}

void SettingsObserver::setExamMode(bool enabled) {
    examMode_ = enabled;
    publish(Field::examMode);
    write(run(core_.setExamMode, enabled), [] {});
}

void SettingsObserver::setLanguageSwitch(bool enabled) {
    languageSwitchEnabled_ = enabled;
    publish(Field::languageSwitchEnabled);
    write(run(core_.setLanguageSwitchEnabled, enabled), [] {});
}

void SettingsObserver::setBackgroundMotion(BackgroundMotion motion) {
    backgroundMotion_ = motion;
    publish(Field::backgroundMotion);
    write(run(core_.setBackgroundMotion, std::string(toText(motion))), [] {});
}

void SettingsObserver::setStudyTimeMinute(int minute) {
    studyTimeMinute_ = minute;
    publish(Field::studyTimeMinute);
    write(run(core_.setStudyTimeMinute, std::int32_t(minute)), [this] { rescheduleReminders(); });
}

void SettingsObserver::setStudyReminder(bool on, std::function<void(bool)> done) {
    auto finish = [done](bool v) {
        if (done) done(v);
    };
    if (!on) {
        studyReminderEnabled_ = false;
        publish(Field::studyReminderEnabled);
        write(run(core_.setStudyReminderEnabled, false), [this, finish] {
            StudyReminderScheduler::cancelAll(*notifications_);
            finish(false);
        });
        return;
    }
    const bool granted = notifications_->requestAuthorization();
    studyReminderEnabled_ = granted;
    publish(Field::studyReminderEnabled);
    write(run(core_.setStudyReminderEnabled, granted), [this, granted, finish] {
        if (granted) rescheduleReminders();
        finish(granted);
    });
}

void SettingsObserver::syncReminderAuthorization(std::function<void()> done) {
    if (!studyReminderEnabled_ ||
        StudyReminderScheduler::authorizationStatus(*notifications_) == NotificationAuthorization::authorized) {
        if (done) done();
        return;
    }
    studyReminderEnabled_ = false;
    publish(Field::studyReminderEnabled);
    write(run(core_.setStudyReminderEnabled, false), [this, done] {
        StudyReminderScheduler::cancelAll(*notifications_);
        if (done) done();
    });
}

void SettingsObserver::rescheduleReminders() {
    if (!studyReminderEnabled_) return;
    const int minute = studyTimeMinute_;
    ++reschedulesStarted_;
    auto rebuild = [this, minute](bool goalReached) {
        StudyReminderScheduler::reschedule(*notifications_, *clock_, core_.lang(), minute, goalReached);
        ++reschedulesFinished_;
    };
    if (!core_.snapshot) {
        QMetaObject::invokeMethod(this, [rebuild] { rebuild(false); }, Qt::QueuedConnection);
        return;
    }
    async::Future<SettingsObserverCore::GameState> f;
    try {
        f = core_.snapshot();
    } catch (...) {
        QMetaObject::invokeMethod(this, [rebuild] { rebuild(false); }, Qt::QueuedConnection);
        return;
    }
    gui::onGui(this, f, [rebuild](const async::Outcome<SettingsObserverCore::GameState>& o) {
        // A failed read counts as a goal not yet reached.
        rebuild(o.ok() && o.value().todayXp >= o.value().dailyGoalXp);
    });
}

void SettingsObserver::setStudyCalendar(bool on, int goalMinutes, std::function<void(bool)> done) {
    auto finish = [done](bool v) {
        if (done) done(v);
    };
    if (!on) {
        studyCalendarEnabled_ = false;
        publish(Field::studyCalendarEnabled);
        write(run(core_.setStudyCalendar, false, studyCalendarEventId_), [finish] { finish(false); });
        return;
    }
    if (!StudyCalendarService::requestAccess(*calendar_)) {
        finish(false);
        return;
    }
    const auto id =
        StudyCalendarService::createDailyEvent(*calendar_, *clock_, core_.lang(), studyTimeMinute_, goalMinutes);
    if (!id) {
        finish(false);
        return;
    }
    studyCalendarEnabled_ = true;
    publish(Field::studyCalendarEnabled);
    studyCalendarEventId_ = *id;
    publish(Field::studyCalendarEventId);
    write(run(core_.setStudyCalendar, true, *id), [finish] { finish(true); });
}

}  // namespace brevanto::app
