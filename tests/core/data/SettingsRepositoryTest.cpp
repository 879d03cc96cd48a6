/*
 * Checks how settings travel between key-value text rows and the AppSettings value that the
 * repository publishes. load() reads the rows into the state, setters change both row and state,
 * and subscribers hear of a new value. The tests write rows behind the repository to try odd
 * texts, and read rows directly to see what a setter stored. Many end by loading again, since the
 * published state and the table must agree once the writes are done.
 */
#include <gtest/gtest.h>

#include <regex>

#include "core/data/SettingsRepository.h"
#include "tests/core/db/TestDb.h"

using namespace palomir::trainer;
using namespace palomir::trainer::data;

namespace {
// "FR" is the language used while no display_language row is stored.
struct Fixture {
    storetest::TestDb t;
    SettingsRepository repo{t.database, "FR"};
};
}  // namespace

TEST(SettingsRepository, FreshDatabaseLoadsDefaultsWithTheGivenLanguageAndWritesNothing) {
    Fixture f;
    AppSettings expected;
    expected.displayLanguage = "FR";
    EXPECT_EQ(f.repo.state().value(), expected);
    f.t.q.upsertSetting("exam_mode", "true");
    EXPECT_EQ(f.repo.state().value(), expected);  // nothing is read before load
    // The row must go again before load(), which would otherwise read exam mode as true and differ
    // from the defaults.
    f.t.q.deleteSetting("exam_mode");
    EXPECT_EQ(f.repo.load().get(), expected);
    // Loading must not store the defaults: the table is still empty afterwards.
    EXPECT_TRUE(f.t.q.allSettings().executeAsList().empty());
    EXPECT_EQ(expected.toString(),
              "AppSettings(languageSwitchEnabled=false, selectedLicense=PPL_A, displayLanguage=FR, examMode=false, "
              "selectedTheme=cirrus, cockpitClockEnabled=false, cockpitClockMode=today, backgroundMotion=off, "
              "studyTimeMinute=1080, studyReminderEnabled=false, studyCalendarEnabled=false, studyCalendarEventId=)");
}

TEST(SettingsRepository, StoredMinutesParseStrictlyAndClamp) {
    // A whole number with at most one sign is accepted and then clamped to 0 to 1439, the minutes
    // of a day. Other texts give the default 1080, which is 18:00. 2147483647 still fits an int
    // and is clamped to 1439, while 99999999999 does not fit and falls back to 1080.
    for (auto [text, minute] : std::vector<std::pair<std::string, int>>{{"1500", 1439}, {"-5", 0}, {"0", 0},
                                                                         {"+30", 30}, {"abc", 1080}, {"", 1080},
                                                                         {" 30", 1080}, {"30 ", 1080},
                                                                         {"99999999999", 1080}, {"+-3", 1080},
                                                                         {"-", 1080}, {"2147483647", 1439}}) {
        Fixture f;
        f.t.q.upsertSetting("study_time_minute", text);
        EXPECT_EQ(f.repo.load().get().studyTimeMinute, minute) << '"' << text << '"';
    }
}

TEST(SettingsRepository, OnlyTheExactTextTrueIsTrueAndStoredTextsAreKept) {
    Fixture f;
    // Anything but the exact lower-case "true" reads as false, without an error. Licence texts are
    // not checked on loading and stay as stored.
    f.t.q.upsertSetting("exam_mode", "TRUE");
    f.t.q.upsertSetting("cockpit_clock_enabled", "1");
    f.t.q.upsertSetting("study_reminder_enabled", "");
    f.t.q.upsertSetting("lang_switch_enabled", "true");
    f.t.q.upsertSetting("selected_license", "");
    // This key matches no field that AppSettings prints; such a row must not disturb the load.
    f.t.q.upsertSetting("sync_owner_uid", "someone");
    auto s = f.repo.load().get();
    EXPECT_FALSE(s.examMode);
    EXPECT_FALSE(s.cockpitClockEnabled);
    EXPECT_FALSE(s.studyReminderEnabled);
    EXPECT_TRUE(s.languageSwitchEnabled);
    EXPECT_EQ(s.selectedLicense, "");
    EXPECT_EQ(s.displayLanguage, "FR");
}

TEST(SettingsRepository, SettersWriteRowsAndPublish) {
    Fixture f;
    int changes = -1;  // the subscription tells the current value first
    auto sub = f.repo.state().subscribe([&](const AppSettings&) { ++changes; });
    f.repo.setSelectedLicense("BZF_I").get();
    f.repo.setExamMode(true).get();
    // The clamp is applied before writing, so the row holds 1439 and not 2000. The rows are read
    // directly because a clamp on loading would hide a wrong one.
    f.repo.setStudyTimeMinute(2000).get();
    EXPECT_EQ(f.t.q.settingByKey("study_time_minute").executeAsOne(), "1439");
    f.repo.setStudyTimeMinute(-1).get();
    EXPECT_EQ(f.t.q.settingByKey("study_time_minute").executeAsOne(), "0");
    // One call writes two rows, the switch and the event id.
    f.repo.setStudyCalendar(false, "").get();
    EXPECT_EQ(f.t.q.settingByKey("study_calendar_enabled").executeAsOne(), "false");
    EXPECT_EQ(f.t.q.settingByKey("study_calendar_event_id").executeAsOne(), "");
    const int before = changes;
    f.repo.setExamMode(true).get();  // same value: the row is written, nobody is woken
    EXPECT_EQ(changes, before);
    auto s = f.repo.state().value();
    EXPECT_EQ(s.selectedLicense, "BZF_I");
    EXPECT_TRUE(s.examMode);
    EXPECT_EQ(s.studyTimeMinute, 0);
    EXPECT_EQ(f.repo.load().get(), s);
}

TEST(SettingsRepository, ConcurrentWritersKeepEachOthersChanges) {
    // The interleaving can differ from run to run, so the race is tried five times, each on a
    // fresh database.
    for (int round = 0; round < 5; ++round) {
        Fixture f;
        // The futures are collected and waited for only later, so the writes may overlap. A setter
        // that published a whole copy taken before another's change would lose that change, and
        // one of the checks below would fail.
        std::vector<async::Future<void>> all;
        all.push_back(f.repo.setSelectedLicense("SPL"));
        auto loading = f.repo.load();  // a plain re-read in between must not drop a change
        all.push_back(f.repo.setExamMode(true));
        all.push_back(f.repo.setStudyCalendar(true, "ev1"));
        all.push_back(f.repo.setSelectedTheme("stealth"));
        all.push_back(f.repo.setBackgroundMotion("calm"));
        all.push_back(f.repo.setStudyReminderEnabled(true));
        for (auto& x : all) x.get();
        loading.get();
        auto s = f.repo.state().value();
        EXPECT_EQ(s.selectedLicense, "SPL");
        EXPECT_TRUE(s.examMode);
        EXPECT_TRUE(s.studyCalendarEnabled);
        EXPECT_EQ(s.studyCalendarEventId, "ev1");
        EXPECT_EQ(s.selectedTheme, "stealth");
        EXPECT_EQ(s.backgroundMotion, "calm");
        EXPECT_TRUE(s.studyReminderEnabled);
        // Rows and published state must also agree after the race, not just the state by itself.
        EXPECT_EQ(f.repo.load().get(), s);
    }
}

TEST(SettingsRepository, ApplyRemoteAndResetTouchOnlyTheAccountSyncedFields) {
    Fixture f;
    // Background motion and the calendar belong to this device. The remote value below carries
    // different ones, "calm" and false, so that an overwrite would show.
    f.repo.setBackgroundMotion("lively").get();
    f.repo.setStudyCalendar(true, "ev").get();
    AppSettings remote;
    remote.displayLanguage = "EN";
    remote.selectedLicense = "BZF_I";
    remote.examMode = true;
    remote.studyTimeMinute = 420;
    remote.backgroundMotion = "calm";
    remote.studyCalendarEnabled = false;
    f.repo.applyRemote(remote).get();
    auto s = f.repo.state().value();
    EXPECT_EQ(s.displayLanguage, "EN");
    EXPECT_EQ(s.selectedLicense, "BZF_I");
    EXPECT_EQ(s.studyTimeMinute, 420);
    EXPECT_EQ(s.backgroundMotion, "lively");
    EXPECT_TRUE(s.studyCalendarEnabled);
    EXPECT_EQ(f.t.q.settingByKey("background_motion").executeAsOne(), "lively");

    // The reset returns licence, exam mode and study time to their defaults but keeps the display
    // language that the remote value brought.
    f.repo.resetAccountSynced().get();
    s = f.repo.state().value();
    EXPECT_EQ(s.displayLanguage, "EN");
    EXPECT_EQ(s.selectedLicense, "PPL_A");
    EXPECT_FALSE(s.examMode);
    EXPECT_EQ(s.studyTimeMinute, 1080);
    EXPECT_EQ(s.backgroundMotion, "lively");
    // executeAsOne() needs a row, so this default is stored as text and not expressed by a missing
    // row.
    EXPECT_EQ(f.t.q.settingByKey("cockpit_clock_mode").executeAsOne(), "today");
    EXPECT_EQ(f.t.q.settingByKey("display_language").executeAsOne(), "EN");
    EXPECT_EQ(f.repo.load().get(), s);
}

TEST(SettingsRepository, DeviceIdIsOneStoredLowerCaseUuidEvenForConcurrentFirstCalls) {
    Fixture f;
    std::vector<async::Future<std::string>> calls;
    // All eight calls start before one is waited for, so several may find no stored id. They must
    // still agree on a single one.
    for (int i = 0; i < 8; ++i) calls.push_back(f.repo.deviceId());
    const std::string id = calls[0].get();
    // The loop reads calls[0] a second time, so get() on this future type has to be repeatable,
    // unlike that of std::future.
    for (auto& c : calls) EXPECT_EQ(c.get(), id);
    // The fixed 4 and the 8, 9, a or b mark a version 4 (random) UUID.
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << id;
    EXPECT_EQ(f.t.q.settingByKey("device_id").executeAsOne(), id);
    // A second repository on the same database must find the stored id and not make its own.
    SettingsRepository again(f.t.database, "DE");
    EXPECT_EQ(again.deviceId().get(), id);
    // The row is changed behind a repository that has already returned an id, and the next call
    // gives the new text: the id is read from the table, and its form is not checked.
    f.t.q.upsertSetting("device_id", "");
    EXPECT_EQ(again.deviceId().get(), "");
}
