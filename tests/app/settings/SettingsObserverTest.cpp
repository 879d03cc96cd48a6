/*
 * Checks how SettingsObserver keeps its fields in step with the store, the desktop's notifications
 * and the calendar. Each case builds its own MirrorRig, seeds the fakes, calls make() and then
 * drives a setter, poll(), load() or a permission check. A plain setter shows the new value at
 * once and writes later, so fields are read straight away while writes and callbacks are awaited
 * with waitFor or settle. make() does not take over stored values by itself; a test that needs
 * seeded values in the observer polls first.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "SettingsFixture.h"
#include "core/i18n/UiStrings.h"

namespace settingstest {

using Field = SettingsObserver::Field;

TEST(SettingsObserver, SettersPublishAtOnceAndWriteEvenWhenUnchanged) {
    MirrorRig rig;
    auto& s = rig.make();
    QSignalSpy spy(&s, &SettingsObserver::changed);
    s.setLicense("PPL_A");  // the value it already holds
    // The signal comes from inside the setter, as no event has run yet, and comes even though the
    // value is unchanged.
    EXPECT_EQ(spy.count(), 1);
    s.setTheme("nocturne");
    EXPECT_EQ(s.selectedTheme(), "nocturne");  // before the write has run
    s.setBackgroundMotion(BackgroundMotion::lively);
    s.setCockpitClockMode("countdown");
    s.setExamMode(true);
    s.setLanguageSwitch(true);
    s.setCockpitClockEnabled(true);
    ASSERT_TRUE(waitFor([&] { return rig.store.writes.size() == 7; }));
    EXPECT_EQ(rig.store.writes, (std::vector<std::string>{"selected_license=PPL_A", "selected_theme=nocturne",
                                                          "background_motion=lively", "cockpit_clock_mode=countdown",
                                                          "exam_mode=true", "lang_switch_enabled=true",
                                                          "cockpit_clock_enabled=true"}));
}

TEST(SettingsObserver, PollPublishesOnlyWhatDiffers) {
    MirrorRig rig;
    auto& s = rig.make();
    QSignalSpy spy(&s, &SettingsObserver::changed);
    s.poll();  // the stored defaults equal the initial fields
    EXPECT_EQ(spy.count(), 0);
    rig.store.stored.selectedLicense = "BZF_I";
    rig.store.stored.displayLanguage = "EN";
    s.poll();
    // Each differing field gets a signal of its own that names it; the untouched fields stay
    // silent.
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<Field>(), Field::selectedLicense);
    EXPECT_EQ(spy.at(1).at(0).value<Field>(), Field::displayLanguage);
    EXPECT_EQ(s.s("settings.title"), QString::fromUtf8(palomir::trainer::i18n::UiStrings::get("EN", "settings.title").data()));
}

TEST(SettingsObserver, FirstPollComesAfterOneSecond) {
    MirrorRig rig;
    // Seeded before make(), so the false seen right after it shows that building the observer
    // takes over no stored value.
    rig.store.stored.examMode = true;
    auto& s = rig.make();
    // Only the poll timer reads the store, and only the event loop runs it.
    EXPECT_FALSE(s.examMode());
    EXPECT_TRUE(waitFor([&] { return s.examMode(); }));
}

TEST(SettingsObserver, StoredMotionMapsToACase) {
    // Only the exact lower-case words count. Empty, capitalised and unknown text all end as off.
    const std::vector<std::pair<std::string, BackgroundMotion>> cases{
        {"calm", BackgroundMotion::calm}, {"lively", BackgroundMotion::lively}, {"off", BackgroundMotion::off},
        {"", BackgroundMotion::off},      {"CALM", BackgroundMotion::off},      {"wild", BackgroundMotion::off}};
    for (const auto& [text, want] : cases) {
        MirrorRig rig;
        auto& s = rig.make();
        s.setBackgroundMotion(BackgroundMotion::lively);
        // Lets the write of lively land first; arriving later, it would overwrite the text seeded
        // next.
        settle();
        rig.store.stored.backgroundMotion = text;
        s.poll();
        EXPECT_EQ(s.backgroundMotion(), want) << text;
    }
    // The parser itself returns nothing for text it does not know; the fallback to off is made
    // outside it.
    EXPECT_FALSE(backgroundMotionFromRaw("Calm"));
    EXPECT_EQ(backgroundMotionFromRaw("calm"), BackgroundMotion::calm);
}

// A write that fails does not pass for a success: the stored value is back
// on screen as soon as the write has failed, and the screens are told.
TEST(SettingsObserver, FailedWriteShowsTheStoredValueAgainAndSaysSo) {
    MirrorRig rig;
    rig.store.failWrites = true;
    auto& s = rig.make();
    int failures = 0;
    QObject::connect(&s, &SettingsObserver::writeFailed, [&] { ++failures; });
    s.setLicense("SPL");
    EXPECT_EQ(s.selectedLicense(), "SPL");  // at once, as chosen
    ASSERT_TRUE(waitFor([&] { return failures == 1; }));
    // The store still holds PPL_A, since put() returns the error before applying the change.
    EXPECT_EQ(s.selectedLicense(), "PPL_A");
    rig.store.failWrites = false;
    s.setExamMode(true);
    settle();
    EXPECT_TRUE(s.examMode());
    EXPECT_EQ(failures, 1);
}

TEST(SettingsObserver, LoadAppliesSettingsAndCatalogueVersion) {
    {
        MirrorRig rig;
        rig.store.stored.selectedTheme = "albedo";
        auto& s = rig.make();
        bool done = false;
        s.load([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(s.selectedTheme(), "albedo");
        EXPECT_EQ(s.catalogVersion(), "ECQB-PPL R26.2");  // no catalogue repository
    }
    {
        MirrorRig rig;
        rig.store.catalogVersion = "ECQB-PPL R27.1";
        // The settings fail to load here, yet done must still run and the catalogue version still
        // arrive, so a failed load holds up neither.
        rig.store.failLoad = true;
        auto& s = rig.make();
        bool done = false;
        s.load([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_EQ(s.catalogVersion(), "ECQB-PPL R27.1");
    }
}

TEST(SettingsObserver, NewStudyTimeFromAPollRebuildsRemindersOnlyWhenOn) {
    for (bool on : {true, false}) {
        MirrorRig rig;
        rig.store.stored.studyReminderEnabled = on;
        auto& s = rig.make();
        // Brings the reminder switch into the observer first, so whatever this poll starts is left
        // out of the count taken next.
        s.poll();
        const int before = s.reschedulesStarted();
        rig.store.stored.studyTimeMinute = 1200;
        s.poll();
        // The minute is already known by now, so this poll must not start a second rebuild.
        s.poll();
        EXPECT_EQ(s.reschedulesStarted() - before, on ? 1 : 0);
        settle();
        if (on) {
            ASSERT_EQ(rig.center->study().size(), 30u);
            // 1200 minutes after midnight is 20:00.
            EXPECT_EQ(rig.center->study().front().fire.hour, 20);
        } else {
            EXPECT_TRUE(rig.center->study().empty());
        }
    }
}

TEST(SettingsObserver, LanguageChangeRebuildsRemindersInTheStoredLanguage) {
    MirrorRig rig;
    rig.store.stored.studyReminderEnabled = true;
    auto& s = rig.make();
    s.poll();
    s.setLanguage("EN");
    // Waits for the rebuild to finish, not just to start, so the texts below are the new ones.
    // They are English, while the observer began in another language, so the rebuild must have
    // come after the change.
    ASSERT_TRUE(waitFor([&] { return s.reschedulesFinished() == 1; }));
    ASSERT_FALSE(rig.center->study().empty());
    EXPECT_EQ(rig.center->study().front().title, "Time for your flight");
    EXPECT_EQ(rig.center->study().front().body, "Your daily goal is waiting.");
}

TEST(SettingsObserver, RemindersOffAsksNothingStoresFalseAndRemovesOnlyOurs) {
    MirrorRig rig;
    // Both are due at the same minute and differ only in the identifier, so that alone must decide
    // which one is removed.
    rig.center->pending = {{"zentavo.study.2027-03-08", "t", "b", true, {2027, 3, 8, 18, 0}},
                           {"other.app", "t", "b", true, {2027, 3, 8, 18, 0}}};
    auto& s = rig.make();
    // Empty means not answered yet, which a plain bool could not tell from an answer of false.
    std::optional<bool> result;
    s.setStudyReminder(false, [&](bool v) { result = v; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(rig.center->authorizationRequests, 0);
    EXPECT_EQ(rig.store.writes, (std::vector<std::string>{"study_reminder_enabled=false"}));
    ASSERT_EQ(rig.center->pending.size(), 1u);
    EXPECT_EQ(rig.center->pending.front().identifier, "other.app");
}

TEST(SettingsObserver, RemindersOnFollowTheDesktopsAnswer) {
    for (bool grant : {true, false}) {
        MirrorRig rig;
        rig.center->grant = grant;
        // An old reminder to be replaced after a grant: left beside the new ones, it would make
        // the count 31 and not 30.
        rig.center->pending = {{"zentavo.study.2027-03-09", "old", "b", true, {2027, 3, 9, 18, 0}}};
        auto& s = rig.make();
        std::optional<bool> result;
        s.setStudyReminder(true, [&](bool v) { result = v; });
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        settle();
        EXPECT_EQ(*result, grant);
        EXPECT_EQ(s.studyReminderEnabled(), grant);
        EXPECT_EQ(rig.store.writes.back(), std::string("study_reminder_enabled=") + (grant ? "true" : "false"));
        // Refused: what was pending stays as it was.
        EXPECT_EQ(rig.center->study().size(), grant ? 30u : 1u);
    }
}

TEST(SettingsObserver, WithdrawnPermissionSwitchesRemindersOff) {
    for (auto status : {NotificationAuthorization::denied, NotificationAuthorization::provisional,
                        NotificationAuthorization::notDetermined, NotificationAuthorization::authorized}) {
        MirrorRig rig;
        rig.store.stored.studyReminderEnabled = true;
        rig.center->pending = {{"zentavo.study.2027-03-09", "t", "b", true, {2027, 3, 9, 18, 0}}};
        auto& s = rig.make();
        s.poll();
        rig.center->status = status;
        bool done = false;
        s.syncReminderAuthorization([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        // Only full authorization keeps reminders on; provisional and notDetermined count as
        // withdrawn just like denied.
        const bool kept = status == NotificationAuthorization::authorized;
        EXPECT_EQ(s.studyReminderEnabled(), kept) << toString(status);
        EXPECT_EQ(rig.center->study().empty(), !kept) << toString(status);
    }
}

TEST(SettingsObserver, CalendarOnCreatesTheEventAndStoresItsIdentifier) {
    MirrorRig rig;
    auto& s = rig.make();
    std::optional<bool> result;
    s.setStudyCalendar(true, 45, [&](bool v) { result = v; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_TRUE(s.studyCalendarEnabled());
    EXPECT_EQ(s.studyCalendarEventId(), "event-1");
    // The identifier exists only once the event is saved, so the write has to come after the
    // calendar's answer and carries both values.
    EXPECT_EQ(rig.store.writes, (std::vector<std::string>{"study_calendar=true,event-1"}));
    ASSERT_EQ(rig.calendar->saved.size(), 1u);
    EXPECT_EQ(rig.calendar->saved[0].durationMinutes, 45);
}

TEST(SettingsObserver, CalendarRefusedOrFailedChangesNothing) {
    // True stops at the access question, false gets access and fails in the save. Both must end
    // alike, with no write and no identifier.
    for (bool refuse : {true, false}) {
        MirrorRig rig;
        rig.calendar->access = !refuse;
        rig.calendar->failSave = !refuse;
        auto& s = rig.make();
        std::optional<bool> result;
        s.setStudyCalendar(true, 30, [&](bool v) { result = v; });
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_FALSE(*result);
        EXPECT_FALSE(s.studyCalendarEnabled());
        EXPECT_TRUE(s.studyCalendarEventId().empty());
        EXPECT_TRUE(rig.store.writes.empty());
    }
}

TEST(SettingsObserver, CalendarOffKeepsTheEventIdentifier) {
    MirrorRig rig;
    rig.store.stored.studyCalendarEnabled = true;
    rig.store.stored.studyCalendarEventId = "ev-7";
    auto& s = rig.make();
    // Takes ev-7 into the observer; the write on switching off repeats the identifier held there.
    s.poll();
    std::optional<bool> result;
    s.setStudyCalendar(false, 30, [&](bool v) { result = v; });
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_EQ(s.studyCalendarEventId(), "ev-7");
    EXPECT_EQ(rig.store.writes, (std::vector<std::string>{"study_calendar=false,ev-7"}));
    EXPECT_EQ(rig.calendar->saved.size(), 0u);
}

// The desktop's answer to the permission request comes later; nothing is
// published or stored before it.
TEST(SettingsObserver, PermissionIsAskedWithoutWaitingForTheDesktop) {
    MirrorRig rig;
    rig.center->deferAnswers = true;
    auto& s = rig.make();
    std::optional<bool> result;
    s.setStudyReminder(true, [&](bool v) { result = v; });
    // Gives a premature answer time to show up, so the checks below do not pass merely by being
    // early.
    settle();
    EXPECT_FALSE(result.has_value());
    EXPECT_FALSE(s.studyReminderEnabled());
    EXPECT_TRUE(rig.store.writes.empty());
    ASSERT_EQ(rig.center->answers.size(), 1u);
    // Plays the desktop's answer; grant is still true, so this also sets status to authorized,
    // which is why the revocation further down comes after it.
    rig.center->answers[0]();
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_TRUE(*result);
    EXPECT_TRUE(s.studyReminderEnabled());
    // One rebuild is one change of the store, not one per day.
    ASSERT_TRUE(waitFor([&] { return rig.center->study().size() == 30; }));
    EXPECT_EQ(rig.center->replaceCalls, 1);

    // Revoked, and the check on returning to the window answers later.
    rig.center->status = NotificationAuthorization::denied;
    bool synced = false;
    s.syncReminderAuthorization([&] { synced = true; });
    settle();
    EXPECT_TRUE(s.studyReminderEnabled());
    ASSERT_EQ(rig.center->answers.size(), 2u);
    rig.center->answers[1]();
    ASSERT_TRUE(waitFor([&] { return synced; }));
    EXPECT_FALSE(s.studyReminderEnabled());
    EXPECT_TRUE(rig.center->study().empty());
}

// The calendar may take seconds to answer: it is asked off the GUI thread,
// and a second click while it works makes no second event.
TEST(SettingsObserver, CalendarEntryIsMadeOffTheGuiThreadOnce) {
    MirrorRig rig;
    rig.calendar->file = "/data/study-plan.ics";
    auto& s = rig.make();
    std::vector<bool> results;
    s.setStudyCalendar(true, 30, [&](bool v) { results.push_back(v); });
    EXPECT_TRUE(s.calendarBusy());
    // Nothing is awaited between the two clicks, so this one meets the first still at work, and
    // its false is reported ahead of the first one's true.
    s.setStudyCalendar(true, 30, [&](bool v) { results.push_back(v); });
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
    EXPECT_EQ(results, (std::vector<bool>{false, true}));  // the second click is answered at once
    EXPECT_EQ(rig.calendar->saved.size(), 1u);
    EXPECT_EQ(rig.calendar->onGuiThread.load(), 0);
    // One count off the GUI thread also means access was asked once: the refused click never
    // reached the calendar.
    EXPECT_EQ(rig.calendar->offGuiThread.load(), 1);
    EXPECT_EQ(s.calendarFile(), "/data/study-plan.ics");
}

TEST(SettingsObserver, ReleasedObserverDropsLateCompletions) {
    MirrorRig rig;
    rig.store.stored.studyReminderEnabled = true;
    auto& s = rig.make();
    s.poll();
    // With reminders on, a new time is written and then followed by a rebuild, which is the late
    // completion at stake.
    s.setStudyTimeMinute(600);
    // Destroyed before the event loop has run, so the follow-up is still outstanding. The rig
    // keeps the centre alive, so the check below can still look into it.
    rig.observer.reset();
    settle(50);  // the write's follow-up finds the observer gone
    EXPECT_TRUE(rig.center->study().empty());
}

}  // namespace settingstest
