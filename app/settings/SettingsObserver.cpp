/*
 * Mirrors the core's settings record for the windows and passes the user's choices back to it.
 * Values come in through load and the timer's poll, which both end in apply, where a changed field
 * is stored and announced. A setter goes the other way: it stores and announces the new value
 * first, then run starts the core's write and write handles its end on the GUI side. A failed
 * write polls at once, so the field returns to what the core holds. Reminders are rebuilt from the
 * mirrored minute and flag, and the calendar event is made in a background job.
 */
#include "app/settings/SettingsObserver.h"

#include <QPointer>

#include "app/design/AppJobs.h"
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
    // A core function that throws instead of returning a future is turned into a failed future, so
    // write has one failure path to handle for both cases.
    try {
        return fn(std::forward<A>(args)...);
    } catch (...) {
        async::Promise<void> p;
        p.setError(std::current_exception());
        return p.future();
    }
}

// Unknown or empty text counts as off, so a record with an unfamiliar value still gives a usable
// setting.
BackgroundMotion motionOf(const std::string& text) {
    if (text == "calm") return BackgroundMotion::calm;
    if (text == "lively") return BackgroundMotion::lively;
    return BackgroundMotion::off;
}

}  // namespace

// Reads the core's record, not the mirror, so during a language change it can still give the old
// language until the write has gone through. Without a state function it falls back to the same
// "DE" the mirror starts with.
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
    // The member is set only when the repository exists; load takes an empty one as a step to
    // skip.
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
    if (notifications_) {
        // The notification center is shared and may outlive this object, so its callback holds a
        // guarded pointer and not a bare this.
        QPointer<SettingsObserver> self(this);
        notifications_->onDeliveryChanged = [self] {
            if (self) emit self->reminderDeliveryChanged();
        };
    }
    // First poll one second after construction; load() is sooner.
    poller_.setInterval(kPollMs);
    connect(&poller_, &QTimer::timeout, this, &SettingsObserver::poll);
    poller_.start();
}

SettingsObserver::~SettingsObserver() {
    poller_.stop();
    // Takes back the callback set in the constructor, so the center no longer calls into a mirror
    // that is gone.
    if (notifications_) notifications_->onDeliveryChanged = nullptr;
}

// A missing notification center gives false, the same as one that fires while the app is closed.
bool SettingsObserver::remindersNeedOpenApp() const { return notifications_ && !notifications_->firesWhileClosed(); }

QString SettingsObserver::s(std::string_view key) const { return QString::fromStdString(text(key)); }

std::string SettingsObserver::text(std::string_view key) const {
    // Uses the mirrored language, so the texts change as soon as setLanguage publishes, before the
    // core has stored anything.
    return std::string(UiStrings::get(displayLanguage_, key));
}

void SettingsObserver::poll() {
    if (core_.state) apply(core_.state());
}

void SettingsObserver::apply(const AppSettings& s) {
    // Returns whether the field changed, which the study time below uses to decide on a rebuild.
    // Equal values are not announced, so an idle poll each second emits nothing. Each change is
    // announced before the next field is compared, so a listener may still read old values of the
    // fields further down.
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
    // The follow-up runs after success and after failure alike. On failure the poll comes first,
    // so the follow-up sees the restored values: if 600 is stored and 660 could not be saved, a
    // reminder rebuild started here uses 600 again.
    gui::onGui(this, f, [this, then = std::move(then)](const async::Outcome<void>& o) mutable {
        if (!o.ok()) {
            // Back to what the core holds at once, not only at the next poll,
            // and say that the choice was not kept.
            poll();
            emit writeFailed();
        }
        then();
    });
}

void SettingsObserver::load(std::function<void()> done) {
    // The second half of load, kept as one function because it has to run on every way out of the
    // first half: no load function, a throw, a failed future or success.
    auto finish = [this, done = std::move(done)]() mutable {
        if (!core_.refreshCatalog) {
            if (done) done();
            return;
        }
        async::Future<SettingsObserverCore::CatalogInfo> f;
        try {
            f = core_.refreshCatalog();
        } catch (...) {
            // A throwing refresh keeps the catalogue version as it was, but the caller is still
            // told that loading has ended.
            if (done) done();
            return;
        }
        gui::onGui(this, f, [this, done](const async::Outcome<SettingsObserverCore::CatalogInfo>& o) {
            if (o.ok()) {
                catalogVersion_ = o.value().version;
                // Announced after each successful refresh, even when the version is the same as
                // before.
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
        // Stored values go through apply like a poll does, so only the fields that differ from the
        // defaults are announced.
        if (o.ok()) apply(o.value());
        finish();
    });
}

// The pattern of the simple setters: assign, announce, then write. The announcement comes before
// the write so that the screen follows the click without waiting for storage.
void SettingsObserver::setLicense(const std::string& license) {
    selectedLicense_ = license;
    publish(Field::selectedLicense);
    write(run(core_.setSelectedLicense, license), [] {});
}

// The reminder rebuild waits for the end of the write, because it takes its language from the core
// and would otherwise produce texts in the old one.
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

// The core keeps this setting as text; apply turns it back into the enum with motionOf.
void SettingsObserver::setBackgroundMotion(BackgroundMotion motion) {
    backgroundMotion_ = motion;
    publish(Field::backgroundMotion);
    write(run(core_.setBackgroundMotion, std::string(toText(motion))), [] {});
}

// The rebuild needs the reminder flag to be on; with reminders off only the minute is stored.
void SettingsObserver::setStudyTimeMinute(int minute) {
    studyTimeMinute_ = minute;
    publish(Field::studyTimeMinute);
    write(run(core_.setStudyTimeMinute, std::int32_t(minute)), [this] { rescheduleReminders(); });
}

// Switching off takes effect in the mirror at once, while switching on waits for the desktop's
// permission. Until that answer arrives the flag keeps its old value.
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
    // The desktop is asked without blocking this thread; the answer decides.
    QPointer<SettingsObserver> self(this);
    notifications_->requestAuthorizationAsync([self, finish](bool granted) {
        // The answer may come after the window has closed; the mirror is then gone and nothing is
        // written.
        if (!self) return;
        // A refusal is stored as off, so the flag is on only when the desktop has agreed.
        self->studyReminderEnabled_ = granted;
        self->publish(Field::studyReminderEnabled);
        self->write(run(self->core_.setStudyReminderEnabled, granted), [self, granted, finish] {
            if (granted && self) self->rescheduleReminders();
            finish(granted);
        });
    });
}

void SettingsObserver::syncReminderAuthorization(std::function<void()> done) {
    // With reminders off there is nothing to check, so the desktop is not asked.
    if (!studyReminderEnabled_) {
        if (done) done();
        return;
    }
    QPointer<SettingsObserver> self(this);
    notifications_->authorizationStatusAsync([self, done](NotificationAuthorization status) {
        if (!self) return;
        // The flag is tested again because the user may have switched reminders off while the
        // query was under way. Any status other than authorized goes on to switch them off.
        if (status == NotificationAuthorization::authorized || !self->studyReminderEnabled_) {
            if (done) done();
            return;
        }
        self->studyReminderEnabled_ = false;
        self->publish(Field::studyReminderEnabled);
        self->write(run(self->core_.setStudyReminderEnabled, false), [self, done] {
            if (self) StudyReminderScheduler::cancelAll(*self->notifications_);
            if (done) done();
        });
    });
}

void SettingsObserver::rescheduleReminders() {
    if (!studyReminderEnabled_) return;
    // The minute is fixed now, not when the snapshot arrives; a later change of the study time
    // starts a rebuild of its own.
    const int minute = studyTimeMinute_;
    // Counted only once the rebuild is certain to be attempted, and matched by the count after the
    // scheduler call, so equal counters mean that none is pending.
    ++reschedulesStarted_;
    auto rebuild = [this, minute](bool goalReached) {
        StudyReminderScheduler::reschedule(*notifications_, *clock_, core_.lang(), minute, goalReached);
        ++reschedulesFinished_;
    };
    if (!core_.snapshot) {
        // Without a snapshot the goal counts as not reached. The call is queued, so the rebuild
        // runs from the event loop and not inside the caller, and Qt drops it if this object is
        // destroyed first.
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
    // The goal is reached at equality: 50 points of 50 count, 49 do not.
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
        calendarOutcome_ = CalendarOutcome::none;
        publish(Field::studyCalendarEnabled);
        // The known event id is written along with the off state, so switching off does not erase
        // it from the record.
        write(run(core_.setStudyCalendar, false, studyCalendarEventId_), [finish] { finish(false); });
        return;
    }
    // One job at a time: a second request to switch on would add another event, so it only reports
    // the current state.
    if (calendarBusy_) {
        finish(studyCalendarEnabled_);
        return;
    }
    // The calendar server may take seconds to start: ask it off this thread,
    // and say at once that the work is under way.
    calendarBusy_ = true;
    calendarOutcome_ = CalendarOutcome::none;
    // The flag itself has not changed here. Announcing it makes listeners read calendarBusy and
    // calendarOutcome again, which have no field of their own.
    publish(Field::studyCalendarEnabled);
    // Carries the result from the job back to the GUI side; an empty id means that no event was
    // made.
    struct Made {
        std::optional<std::string> id;
        QString file;
    };
    async::Promise<Made> made;
    auto future = made.future();
    // The job gets copies and never touches this: the shared pointers keep the store and the clock
    // alive, and the language and minute are read here, before the other thread starts.
    AppJobs::start([made, calendar = calendar_, clock = clock_, lang = core_.lang(),
                                          minute = studyTimeMinute_, goalMinutes]() mutable {
        Made m;
        if (StudyCalendarService::requestAccess(*calendar)) {
            m.id = StudyCalendarService::createDailyEvent(*calendar, *clock, lang, minute, goalMinutes);
            // The file is asked for only after an event was made, so a failed try does not pass on
            // an older file.
            if (m.id) m.file = calendar->savedFile();
        }
        made.setValue(std::move(m));
    });
    gui::onGui(this, future, [this, finish](const async::Outcome<Made>& o) {
        calendarBusy_ = false;
        // Two kinds of failure end up here: the future carries an error, or the job finished
        // without an id because access was refused or no event could be created.
        if (!o.ok() || !o.value().id) {
            calendarOutcome_ = CalendarOutcome::failed;
            publish(Field::studyCalendarEnabled);
            finish(false);
            return;
        }
        // The outcome and the file are set before the announcement, so a listener that reacts to
        // it reads the matching pair.
        calendarOutcome_ = CalendarOutcome::added;
        calendarFile_ = o.value().file;
        studyCalendarEnabled_ = true;
        publish(Field::studyCalendarEnabled);
        studyCalendarEventId_ = *o.value().id;
        publish(Field::studyCalendarEventId);
        // On state and event id go to the core in one write, so the record does not hold one
        // without the other.
        write(run(core_.setStudyCalendar, true, *o.value().id), [finish] { finish(true); });
    });
}

}  // namespace brevanto::app
