/*
 * Lets tests run a SettingsObserver with its store, notification centre, calendar and clock all
 * held in memory. A MirrorRig owns these fakes and builds the observer over them; the store's
 * core() hands over callbacks that work on the same AppSettings a test can edit directly. Tests
 * steer outcomes through flags and fields and read results back from recorded writes, counters and
 * pending lists. The callbacks hold the address of the store, so a rig must stay in place for as
 * long as its observer lives.
 */
#pragma once
#include "tests/app/WaitFor.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/platform/NotificationCenter.h"
#include "app/platform/StudyCalendar.h"
#include "app/settings/SettingsCore.h"
#include "app/settings/SettingsObserver.h"
#include "core/util/Clock.h"

namespace settingstest {
using namespace brevanto::app;
namespace async = palomir::trainer::async;
using palomir::trainer::FixedClock;
using palomir::trainer::data::AppSettings;
using palomir::trainer::domain::GameState;

template <class T>
async::Future<T> failed(const char* why) {
    async::Promise<T> p;
    p.setError(std::make_exception_ptr(std::runtime_error(why)));
    return p.future();
}

using apptest::waitFor;
inline void settle(int ms = 30) { apptest::drainEvents(ms); }

// The settings repository and game state of a core, in memory. Writes land
// at once unless failWrites is set; every write is recorded.
struct FakeSettingsStore {
    AppSettings stored;
    GameState game;
    bool failWrites = false;
    bool failLoad = false;
    bool failSnapshot = false;
    std::optional<std::string> catalogVersion;  // none: no catalogue repository
    std::vector<std::string> writes;            // "key=value"
    // Language of the core when each reschedule read happened.
    int snapshots = 0;

    async::Future<void> put(std::string what, std::function<void()> apply) {
        // Recorded before the failure check, so a refused write is listed too while stored keeps
        // its old value.
        writes.push_back(std::move(what));
        if (failWrites) return failed<void>("disk full");
        apply();
        return async::readyFuture();
    }

    // The flags are looked at when a callback runs, so a test may turn failWrites on or off after
    // the observer has been built.
    SettingsObserverCore core() {
        SettingsObserverCore c;
        c.state = [this] { return stored; };
        c.load = [this] { return failLoad ? failed<AppSettings>("no db") : async::readyFuture(stored); };
        c.setLanguageSwitchEnabled = [this](bool v) {
            return put("lang_switch_enabled=" + b(v), [=, this] { stored.languageSwitchEnabled = v; });
        };
        c.setSelectedLicense = [this](std::string v) {
            return put("selected_license=" + v, [=, this] { stored.selectedLicense = v; });
        };
        c.setDisplayLanguage = [this](std::string v) {
            return put("display_language=" + v, [=, this] { stored.displayLanguage = v; });
        };
        c.setExamMode = [this](bool v) { return put("exam_mode=" + b(v), [=, this] { stored.examMode = v; }); };
        c.setSelectedTheme = [this](std::string v) {
            return put("selected_theme=" + v, [=, this] { stored.selectedTheme = v; });
        };
        c.setCockpitClockEnabled = [this](bool v) {
            return put("cockpit_clock_enabled=" + b(v), [=, this] { stored.cockpitClockEnabled = v; });
        };
        c.setCockpitClockMode = [this](std::string v) {
            return put("cockpit_clock_mode=" + v, [=, this] { stored.cockpitClockMode = v; });
        };
        c.setBackgroundMotion = [this](std::string v) {
            return put("background_motion=" + v, [=, this] { stored.backgroundMotion = v; });
        };
        c.setStudyTimeMinute = [this](std::int32_t v) {
            // The record keeps the number as passed, the store a clamped one: 1500 is listed as
            // 1500 but stored as 1439, which is 23:59.
            return put("study_time_minute=" + std::to_string(v),
                       [=, this] { stored.studyTimeMinute = std::clamp<std::int32_t>(v, 0, 1439); });
        };
        c.setStudyReminderEnabled = [this](bool v) {
            return put("study_reminder_enabled=" + b(v), [=, this] { stored.studyReminderEnabled = v; });
        };
        c.setStudyCalendar = [this](bool v, std::string id) {
            // Switch and identifier travel in one write, listed for example as
            // study_calendar=true,event-1, so neither can land without the other.
            return put("study_calendar=" + b(v) + "," + id, [=, this] {
                stored.studyCalendarEnabled = v;
                stored.studyCalendarEventId = id;
            });
        };
        // Whether the callback exists is settled here, so catalogVersion has to be set before
        // MirrorRig::make(). The text itself is read at each refresh and must not go back to none.
        if (catalogVersion)
            c.refreshCatalog = [this] {
                palomir::trainer::data::CatalogInfo info;
                info.version = *catalogVersion;
                info.loaded = true;
                return async::readyFuture(info);
            };
        c.snapshot = [this] {
            ++snapshots;
            return failSnapshot ? failed<GameState>("locked") : async::readyFuture(game);
        };
        return c;
    }
    static std::string b(bool v) { return v ? "true" : "false"; }
};

// A notification centre in memory whose answers the test sets.
struct FakeNotificationCenter : NotificationCenter {
    // Overwritten by requestAuthorization() according to grant, so a test that withdraws the
    // permission sets this after the request has been answered.
    NotificationAuthorization status = NotificationAuthorization::authorized;
    bool grant = true;
    int authorizationRequests = 0;
    int removeCalls = 0;
    std::vector<std::string> refuse;  // identifiers whose add fails
    std::vector<NotificationRequest> pending;

    bool requestAuthorization() override {
        ++authorizationRequests;
        status = grant ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
        return grant;
    }
    NotificationAuthorization authorizationStatus() override { return status; }
    std::vector<NotificationRequest> pendingRequests() override { return pending; }
    void removePendingRequests(const std::vector<std::string>& ids) override {
        ++removeCalls;
        std::erase_if(pending, [&](const NotificationRequest& r) {
            return std::find(ids.begin(), ids.end(), r.identifier) != ids.end();
        });
    }
    // Adding an identifier again replaces the earlier request and puts the new one last, so
    // repeated rebuilds pile up no duplicates. A refused add returns before that and leaves the
    // earlier request pending.
    bool add(const NotificationRequest& r) override {
        if (std::find(refuse.begin(), refuse.end(), r.identifier) != refuse.end()) return false;
        std::erase_if(pending, [&](const NotificationRequest& p) { return p.identifier == r.identifier; });
        pending.push_back(r);
        return true;
    }
    // One call each: a rebuild should be a single change of the store.
    int replaceCalls = 0;
    int replacePending(const std::vector<std::string>& remove, const std::vector<NotificationRequest>& add) override {
        ++replaceCalls;
        // The qualified name picks the base version; a plain call would come back here without
        // end.
        return NotificationCenter::replacePending(remove, add);
    }
    // When set, the asynchronous questions wait in `answers` until run.
    bool deferAnswers = false;
    // Entries stay after they have run, so the second question is answers[1] even once the first
    // is answered.
    std::vector<std::function<void()>> answers;
    void requestAuthorizationAsync(std::function<void(bool)> done) override {
        if (!deferAnswers) return done(requestAuthorization());
        // The permission is decided when the entry runs, not when it is queued: grant may still
        // change until then, and authorizationRequests does not grow before.
        answers.push_back([this, done] { done(requestAuthorization()); });
    }
    void authorizationStatusAsync(std::function<void(NotificationAuthorization)> done) override {
        if (!deferAnswers) return done(authorizationStatus());
        answers.push_back([this, done] { done(authorizationStatus()); });
    }
    bool closedDelivery = true;
    bool firesWhileClosed() const override { return closedDelivery; }
    std::vector<NotificationRequest> study() const {
        std::vector<NotificationRequest> out;
        for (const auto& r : pending)
            if (r.identifier.rfind("zentavo.study.", 0) == 0) out.push_back(r);
        return out;
    }
};

// Calls may come from a worker thread while the test waits on the GUI thread, hence the atomic
// counters and the gate. The plain members have no lock, so read them once the observer has
// reported its result.
struct FakeCalendar : StudyCalendarStore {
    std::atomic<int> onGuiThread{0};
    std::atomic<int> offGuiThread{0};
    void where() {
        (QThread::currentThread() == QCoreApplication::instance()->thread() ? onGuiThread : offGuiThread)++;
    }
    bool access = true;
    bool failSave = false;
    int accessRequests = 0;
    std::vector<DailyStudyEvent> saved;

    // saveDailyEvent() does not note its thread, so switching the calendar on once adds one count
    // in total.
    bool requestAccess() override {
        where();
        ++accessRequests;
        return access;
    }
    std::optional<std::string> saveDailyEvent(const DailyStudyEvent& e, std::string* error) override {
        {
            // Held shut, it stands for a calendar server that takes its time to start.
            std::unique_lock lock(gateMutex);
            gateOpened.wait(lock, [&] { return gateOpen; });
        }
        if (failSave) {
            if (error) *error = "read-only folder";
            return std::nullopt;
        }
        saved.push_back(e);
        // Numbered by the size after the push: event-1 for the first save. A failed save uses up
        // no number.
        return "event-" + std::to_string(saved.size());
    }
    QString savedFile() const override { return file; }
    QString file;  // where a file calendar put it

    // Stops saves that have not yet reached the gate. Follow it with releaseSaves(), or a waiting
    // save never returns.
    void holdSaves() {
        std::lock_guard lock(gateMutex);
        gateOpen = false;
    }
    void releaseSaves() {
        {
            // Set under the mutex, so a save that has just found the gate shut cannot miss the
            // notification before it goes to sleep.
            std::lock_guard lock(gateMutex);
            gateOpen = true;
        }
        gateOpened.notify_all();
    }
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool gateOpen = true;
};

// 2027-03-07 at the given local time (UTC, no offset).
inline std::shared_ptr<FixedClock> clockAt(int hour, int minute, int second = 0) {
    using namespace std::chrono;
    const auto day = sys_days{year{2027} / March / 7};
    return std::make_shared<FixedClock>(day + hours{hour} + minutes{minute} + seconds{second});
}

// The observer over the fakes; members outlive it.
struct MirrorRig {
    FakeSettingsStore store;
    std::shared_ptr<FakeNotificationCenter> center = std::make_shared<FakeNotificationCenter>();
    std::shared_ptr<FakeCalendar> calendar = std::make_shared<FakeCalendar>();
    std::shared_ptr<FixedClock> clock = clockAt(12, 0);
    // Declared last and so destroyed first, while the store its callbacks point into still exists.
    std::unique_ptr<SettingsObserver> observer;

    SettingsObserver& make() {
        observer = std::make_unique<SettingsObserver>(store.core(), center, calendar, clock);
        return *observer;
    }
};

}  // namespace settingstest
