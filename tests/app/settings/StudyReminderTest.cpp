/*
 * Checks how a minute of the day and a fixed clock become a run of daily reminders or one calendar
 * event, and which flags and names the catalogue gives for language codes. The services take the
 * notification centre or calendar and the clock as arguments, so each case passes fakes and reads
 * back what they hold. The clock helper is given a time only, and the expected dates show that its
 * day is 2027-03-07. Reminders are recognised by an identifier made of a prefix and the day.
 */
#include <gtest/gtest.h>

#include "SettingsFixture.h"
#include "app/platform/AppLog.h"
#include "app/settings/PalomirCatalog.h"
#include "app/settings/StudyCalendarService.h"
#include "app/settings/StudyReminderScheduler.h"

namespace settingstest {

namespace srs = StudyReminderScheduler;

TEST(StudyReminders, HowManyAndFromWhichDay) {
    struct Case {
        int hour, minute, second, studyMinute;
        bool goalReached;
        size_t count;
        std::string first;
    };
    // Today counts only if its minute has not begun and the goal is still open. At 18:00:30 a
    // reminder for 18:00 is already too late, while at 17:59:59 it still counts.
    const std::vector<Case> cases{
        {12, 0, 0, 1080, false, 30, "zentavo.study.2027-03-07"},  // later today
        {12, 0, 0, 1080, true, 29, "zentavo.study.2027-03-08"},   // goal reached
        {19, 0, 0, 1080, false, 29, "zentavo.study.2027-03-08"},  // time passed
        {18, 0, 30, 1080, false, 29, "zentavo.study.2027-03-08"}, // the current minute
        {17, 59, 59, 1080, false, 30, "zentavo.study.2027-03-07"},
    };
    for (const auto& c : cases) {
        FakeNotificationCenter center;
        auto clock = clockAt(c.hour, c.minute, c.second);
        srs::reschedule(center, *clock, "DE", c.studyMinute, c.goalReached);
        const auto list = center.study();
        ASSERT_EQ(list.size(), c.count) << c.hour << ":" << c.minute;
        EXPECT_EQ(list.front().identifier, c.first);
        // The last day is the same in each case: 25 days of March and 5 of April make 30. Leaving
        // out today shortens the list and does not move it along by a day.
        EXPECT_EQ(list.back().identifier, "zentavo.study.2027-04-05");
        EXPECT_EQ(list.front().title, "Zeit für deinen Flug");
        EXPECT_EQ(list.front().body, "Dein Tagesziel wartet.");
        EXPECT_TRUE(list.front().sound);
    }
}

TEST(StudyReminders, FireTimeOfAMinuteOfTheDay) {
    // Hour and minute are limited separately: 1500 is hour 25, held at 23, with minute 0, so 23:00
    // and not 23:59 or 01:00. Negative values become midnight.
    const std::vector<std::tuple<int, int, int>> cases{{1439, 23, 59}, {0, 0, 0}, {1500, 23, 0}, {-30, 0, 0}, {1080, 18, 0}};
    for (const auto& [m, h, mm] : cases) {
        FakeNotificationCenter center;
        // With the goal reached the list starts tomorrow, so the clock at midnight cannot decide
        // whether the first entry exists.
        srs::reschedule(center, *clockAt(0, 0), "EN", m, true);
        ASSERT_FALSE(center.study().empty()) << m;
        EXPECT_EQ(center.study().front().fire.hour, h) << m;
        EXPECT_EQ(center.study().front().fire.minute, mm) << m;
    }
}

TEST(StudyReminders, DayKeyHasTwoDigitMonthAndDay) {
    EXPECT_EQ(srs::tagesKennung({2027, 3, 7, 0, 0}), "2027-03-07");
    EXPECT_EQ(srs::tagesKennung({2027, 12, 31, 0, 0}), "2027-12-31");
}

TEST(StudyReminders, WithoutAuthorizationNoneIsLeftAndOthersStay) {
    // Provisional and ephemeral permission count as none here. Old study reminders are still
    // removed, but identifiers outside the study prefix must be left alone.
    for (auto status : {NotificationAuthorization::denied, NotificationAuthorization::provisional,
                        NotificationAuthorization::ephemeral, NotificationAuthorization::notDetermined}) {
        FakeNotificationCenter center;
        center.status = status;
        center.pending = {{"zentavo.study.2027-03-10", "t", "b", true, {2027, 3, 10, 18, 0}},
                          {"zentavo.other", "t", "b", true, {2027, 3, 10, 18, 0}}};
        srs::reschedule(center, *clockAt(12, 0), "DE", 1080, false);
        ASSERT_EQ(center.pending.size(), 1u);
        EXPECT_EQ(center.pending.front().identifier, "zentavo.other");
    }
}

TEST(StudyReminders, ARefusedDayIsMissingAndTheRestScheduled) {
    FakeNotificationCenter center;
    center.refuse = {"zentavo.study.2027-03-09"};
    srs::reschedule(center, *clockAt(12, 0), "DE", 1080, false);
    // One refused day out of 30 leaves 29: the loop goes on after a failure.
    EXPECT_EQ(center.study().size(), 29u);
}

TEST(StudyReminders, RebuildReplacesThePreviousDays) {
    FakeNotificationCenter center;
    srs::reschedule(center, *clockAt(12, 0), "DE", 1080, false);
    // Minute 600 is 10:00, already past at noon, so this run has no entry for today. The one from
    // the first run is not overwritten by a new one and has to be removed.
    srs::reschedule(center, *clockAt(12, 0), "EN", 600, false);
    const auto list = center.study();
    ASSERT_EQ(list.size(), 29u);  // 10:00 today has passed
    for (const auto& r : list) EXPECT_EQ(r.title, "Time for your flight");
}

TEST(StudyCalendarEvent, StartLengthAndTitle) {
    struct Case {
        int hour, minute, studyMinute, duration;
        int day, startHour, startMinute, length;
    };
    // An event for the current minute moves to tomorrow, lengths under 5 are raised to 5, and -5
    // becomes midnight, which has passed and so falls on day 8. A start at 23:59 keeps its 30
    // minutes across midnight.
    const std::vector<Case> cases{
        {17, 59, 1080, 30, 7, 18, 0, 30}, {18, 0, 1080, 30, 8, 18, 0, 30}, {12, 0, 1080, 3, 7, 18, 0, 5},
        {12, 0, 1080, 0, 7, 18, 0, 5},    {12, 0, 1439, 30, 7, 23, 59, 30}, {12, 0, -5, 30, 8, 0, 0, 30}};
    for (const auto& c : cases) {
        FakeCalendar cal;
        const auto id = StudyCalendarService::createDailyEvent(cal, *clockAt(c.hour, c.minute), "EN", c.studyMinute,
                                                               c.duration);
        ASSERT_TRUE(id);
        ASSERT_EQ(cal.saved.size(), 1u);
        const auto& e = cal.saved[0];
        EXPECT_EQ(e.start.day, c.day) << c.hour << ":" << c.minute << " " << c.studyMinute;
        EXPECT_EQ(e.start.hour, c.startHour);
        EXPECT_EQ(e.start.minute, c.startMinute);
        EXPECT_EQ(e.durationMinutes, c.length);
        EXPECT_EQ(e.title, "Brevanto · study time");
    }
}

TEST(StudyCalendarEvent, FailedSaveIsLoggedAndGivesNothing) {
    FakeCalendar cal;
    cal.failSave = true;
    std::vector<std::string> lines;
    setLogSink([&](const std::string& l) { lines.push_back(l); });
    EXPECT_FALSE(StudyCalendarService::createDailyEvent(cal, *clockAt(12, 0), "DE", 1080, 30));
    // Taken out before the assertions, because a failing ASSERT leaves the function and the sink
    // would keep a reference to the local lines.
    setLogSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[StudyCalendar] save failed: read-only folder");
}

TEST(PalomirCatalog, FlagsAndNames) {
    // Builds the expected flag from a region code: each letter becomes a regional indicator,
    // written out as four bytes of UTF-8. G is 6 after A, giving U+1F1EC and the bytes F0 9F 87
    // AC.
    auto ri = [](const char* region) {
        std::string out;
        for (const char* c = region; *c; ++c) {
            const char32_t cp = 0x1F1E6 + (*c - 'A');
            out += char(0xF0 | (cp >> 18));
            out += char(0x80 | ((cp >> 12) & 0x3F));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
        return out;
    };
    const std::string white = "\xF0\x9F\x8F\xB3\xEF\xB8\x8F";
    // Language and region codes differ, as EN with GB or SL with SI show, so the code cannot
    // simply be turned into a flag. Lookup is case-sensitive: de gets the fallback.
    const std::vector<std::pair<std::string, std::string>> flags{
        {"EN", ri("GB")}, {"IC", ri("IS")}, {"SL", ri("SI")}, {"ZH", ri("CN")}, {"DE", ri("DE")},
        {"de", white},    {"AR", white},    {"", white}};
    for (const auto& [code, want] : flags) EXPECT_EQ(PalomirCatalog::flag(code), want) << code;
    EXPECT_EQ(PalomirCatalog::languageName("IC"), "Íslenska");
    EXPECT_EQ(PalomirCatalog::languageName("ZH"), "中文");
    // A code the catalogue does not know comes back unchanged as its own name.
    EXPECT_EQ(PalomirCatalog::languageName("de"), "de");
    EXPECT_EQ(PalomirCatalog::languageName("XX"), "XX");
    int withFlag = 0;
    for (const auto* t : {&PalomirCatalog::languages(), &PalomirCatalog::uiOnlyLanguages()})
        for (const auto& [code, name] : *t) withFlag += PalomirCatalog::flag(code) != white;
    // Counts over both tables, so adding a language with a flag of its own means raising this
    // number.
    EXPECT_EQ(withFlag, 27);
}

}  // namespace settingstest
