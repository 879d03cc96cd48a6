/*
 * Tests the centre that keeps pending reminders in notifications.json, and the calendars that save
 * a daily study event, on real temporary folders but with a fixed clock and callbacks in place of
 * the desktop. The rig gives the centre a poster that records what was shown, an availability
 * check that answers at once or on demand, and an empty timer probe, so the centre delivers its
 * requests itself. Opening a second centre on the same folder plays a restart.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>

#include "app/platform/NotificationCenter.h"
#include "app/platform/StudyCalendar.h"

#include <optional>
#include <utility>

namespace {
using namespace brevanto::app;
using palomir::trainer::FixedClock;

// The clock gets no offset, so local time equals the numbers passed in. It is shared: a test that
// keeps the pointer can advance time under a running centre.
std::shared_ptr<FixedClock> at(int day, int hour, int minute) {
    using namespace std::chrono;
    return std::make_shared<FixedClock>(sys_days{year{2027} / March / day} + hours{hour} + minutes{minute});
}

NotificationRequest req(const std::string& id, LocalDateTime fire) { return {id, "Title", "Body", true, fire}; }

// The hooks made here capture this, so the rig has to outlive its centres; tests declare it first
// for that reason.
struct Rig {
    QTemporaryDir dir;
    std::vector<std::string> shown;
    bool available = true;
    int checks = 0;
    // When set, the availability answer waits here until the test gives it.
    bool deferred = false;
    std::function<void(bool)> waiting;
    // Calling this again on one rig reopens the same folder, while shown and checks go on
    // counting.
    std::unique_ptr<DesktopNotificationCenter> make(std::shared_ptr<FixedClock> clock) {
        return std::make_unique<DesktopNotificationCenter>(
            dir.path(), clock,
            [this](const NotificationRequest& r) {
                shown.push_back(r.identifier);
                return true;
            },
            [this](QObject*, std::function<void(bool)> answer) {
                // Counted before the answer is given or held back, so a test can tell whether the
                // desktop was asked at all.
                ++checks;
                if (deferred) waiting = std::move(answer);
                else answer(available);
            },
            DesktopNotificationCenter::TimerProbe{});
    }
    QString file() const { return dir.path() + "/notifications.json"; }
};

// For a rig that answers at once: the callback writes to a local of this function, so an answer
// held back until later would write to a variable that is gone. No answer reads as false.
bool grant(DesktopNotificationCenter& c) {
    std::optional<bool> got;
    c.requestAuthorizationAsync([&](bool v) { got = v; });
    return got.value_or(false);
}

// Like grant(), this needs an immediate answer; notDetermined also stands for no answer here.
NotificationAuthorization statusOf(DesktopNotificationCenter& c) {
    std::optional<NotificationAuthorization> got;
    c.authorizationStatusAsync([&](NotificationAuthorization v) { got = v; });
    return got.value_or(NotificationAuthorization::notDetermined);
}

TEST(DesktopNotifications, PendingRequestsSurviveARestart) {
    Rig rig;
    {
        auto c = rig.make(at(7, 12, 0));
        EXPECT_EQ(c->authorizationStatus(), NotificationAuthorization::notDetermined);
        EXPECT_TRUE(grant(*c));
        EXPECT_TRUE(c->add(req("zentavo.study.2027-03-07", {2027, 3, 7, 18, 0})));
        EXPECT_TRUE(c->add(req("zentavo.study.2027-03-08", {2027, 3, 8, 18, 0})));
        EXPECT_TRUE(c->add(req("zentavo.study.2027-03-07", {2027, 3, 7, 19, 30})));  // replaces
        // Removing an unknown identifier changes nothing in the list.
        c->removePendingRequests({"nope"});
    }
    auto again = rig.make(at(7, 12, 0));
    EXPECT_EQ(statusOf(*again), NotificationAuthorization::authorized);
    const auto list = again->pendingRequests();
    ASSERT_EQ(list.size(), 2u);
    // A replaced request moves to the end: 03-07 was added first but now comes second, with 19:30
    // in place of 18:00.
    EXPECT_EQ(list[0].identifier, "zentavo.study.2027-03-08");
    EXPECT_EQ(list[1].fire, (LocalDateTime{2027, 3, 7, 19, 30}));
    EXPECT_EQ(list[1].title, "Title");
}

TEST(DesktopNotifications, DueRequestsFireOnceStaleOnesAreDropped) {
    Rig rig;
    auto clock = at(7, 18, 0);
    auto c = rig.make(clock);
    c->add(req("late", {2027, 3, 7, 9, 0}));      // nine hours ago: the app was not running
    c->add(req("now", {2027, 3, 7, 18, 0}));
    c->add(req("later", {2027, 3, 7, 18, 5}));
    // At 18:00 the request of 09:00 is dropped unseen and does not count, the one of 18:00 is
    // shown, and the one of 18:05 stays, hence 1.
    EXPECT_EQ(c->deliverDue(), 1);
    EXPECT_EQ(rig.shown, (std::vector<std::string>{"now"}));
    EXPECT_EQ(c->deliverDue(), 0);
    clock->advance(std::chrono::minutes(5));
    // The clock now stands exactly at 18:05, so a request is due from its own minute on, not after
    // it.
    EXPECT_EQ(c->deliverDue(), 1);
    EXPECT_TRUE(c->pendingRequests().empty());
    // A fresh centre reads the file, so this shows that the delivered and dropped requests were
    // removed on disk too.
    EXPECT_TRUE(rig.make(clock)->pendingRequests().empty());
}

TEST(DesktopNotifications, NoNotificationServiceMeansDenied) {
    Rig rig;
    rig.available = false;
    auto c = rig.make(at(7, 12, 0));
    EXPECT_FALSE(grant(*c));
    // Having asked and found no service gives denied, not notDetermined.
    EXPECT_EQ(statusOf(*c), NotificationAuthorization::denied);
    rig.available = true;
    // The denial is not final: a later request that finds a service is granted.
    EXPECT_TRUE(grant(*c));
    rig.available = false;  // the service went away since
    EXPECT_EQ(statusOf(*c), NotificationAuthorization::denied);
}

// The questions of the study-plan card never wait for the desktop: the
// synchronous forms answer from the last check, the others when it comes.
TEST(DesktopNotifications, StatusChecksDoNotBlockTheirCaller) {
    Rig rig;
    auto c = rig.make(at(7, 12, 0));
    ASSERT_TRUE(grant(*c));
    rig.deferred = true;
    // The grant above has already caused a check, so the count is compared with this value and not
    // with zero.
    const int before = rig.checks;
    EXPECT_EQ(c->authorizationStatus(), NotificationAuthorization::authorized);
    EXPECT_EQ(rig.checks, before);  // no call out
    std::optional<NotificationAuthorization> got;
    c->authorizationStatusAsync([&](NotificationAuthorization v) { got = v; });
    EXPECT_FALSE(got.has_value());  // returned before the desktop answered
    ASSERT_TRUE(rig.waiting);
    // The slot is emptied before the answer runs, so the same callback cannot be given a second
    // answer later.
    std::exchange(rig.waiting, {})(false);
    EXPECT_EQ(got, NotificationAuthorization::denied);
    // A centre gone before the answer drops it.
    bool answered = false;
    c->requestAuthorizationAsync([&](bool) { answered = true; });
    // Held outside the centre, so it can still be called after the reset. It then has to find out
    // that its centre is gone without touching it.
    auto late = std::exchange(rig.waiting, {});
    c.reset();
    late(true);
    EXPECT_FALSE(answered);
}

TEST(DesktopNotifications, KilledMidWriteLosesNothing) {
    Rig rig;
    {
        auto c = rig.make(at(7, 12, 0));
        grant(*c);
        c->add(req("a", {2027, 3, 8, 18, 0}));
    }
    // A write that died before its rename leaves only its temporary file.
    QFile tmp(rig.dir.path() + "/notifications.json.XyZ123");
    ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
    // Cut off in the middle of a key: had the centre read this file, loading would have failed and
    // request a would be missing.
    tmp.write("{\"v\":1,\"pend");
    tmp.close();
    auto c = rig.make(at(7, 12, 0));
    ASSERT_EQ(c->pendingRequests().size(), 1u);
    EXPECT_EQ(c->pendingRequests()[0].identifier, "a");
}

TEST(DesktopNotifications, BrokenFileIsReportedAndKeptAside) {
    // One sample for each way to be unusable: no JSON, an array at the top, another version, an
    // unknown authorization word, and an entry with nothing but its id. A single bad entry spoils
    // the whole file.
    const std::vector<QByteArray> broken{"{not json", "[]", "{\"v\":2,\"authorization\":\"authorized\",\"pending\":[]}",
                                         "{\"v\":1,\"authorization\":\"maybe\",\"pending\":[]}",
                                         "{\"v\":1,\"authorization\":\"authorized\",\"pending\":[{\"id\":\"a\"}]}"};
    for (const auto& bytes : broken) {
        // A new folder for each sample, so a .broken file from the last round cannot be taken for
        // this one.
        Rig rig;
        QFile f(rig.file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        PendingNotificationStore store(rig.file());
        QString error;
        EXPECT_FALSE(store.load(&error)) << bytes.constData();
        EXPECT_TRUE(error.contains("notifications.json")) << error.toStdString();
        // A failed load leaves no half-read entries behind.
        EXPECT_TRUE(store.pending.empty());
        // Still there until something new is saved; then set aside, not overwritten.
        store.pending.push_back(req("b", {2027, 3, 8, 18, 0}));
        ASSERT_TRUE(store.save());
        QFile aside(rig.file() + ".broken");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bytes);
        // Read back by a second store, to show that the new file is valid and holds just the
        // request added after the failed load.
        PendingNotificationStore reread(rig.file());
        ASSERT_TRUE(reread.load());
        EXPECT_EQ(reread.pending.size(), 1u);
    }
}

TEST(LocalDateTime, CalendarArithmetic) {
    // 2027 is no leap year, so the day after 28 February is 1 March.
    EXPECT_EQ((LocalDateTime{2027, 2, 28, 18, 0}.plusDays(1)), (LocalDateTime{2027, 3, 1, 18, 0}));
    EXPECT_EQ((LocalDateTime{2027, 12, 31, 23, 50}.plusMinutes(15)), (LocalDateTime{2028, 1, 1, 0, 5}));
    EXPECT_EQ((LocalDateTime{2027, 3, 7, 18, 0}.iso()), "2027-03-07T18:00");
    // A day that does not exist is refused, not rolled over into March, and so is text left over
    // after the minutes.
    EXPECT_FALSE(LocalDateTime::parse("2027-02-30T18:00"));
    EXPECT_FALSE(LocalDateTime::parse("2027-03-07T18:00x"));
    // 23:30 UTC with an offset of two hours is 01:30 on the next day, so the date has to change
    // along with the hour.
    auto clock = std::make_shared<FixedClock>(std::chrono::sys_days{std::chrono::year{2027} / 3 / 7} +
                                                  std::chrono::hours{23} + std::chrono::minutes{30},
                                              std::chrono::hours{2});
    EXPECT_EQ(LocalDateTime::now(*clock), (LocalDateTime{2027, 3, 8, 1, 30}));
}

// A file that cannot be opened reads as empty text, so the checks for its contents fail with a
// plain message.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(IcsStudyCalendar, EachEventHasANewUidAndIsHandedToTheCalendarApp) {
    QTemporaryDir dir;
    std::vector<QString> opened;
    // The data folder does not exist yet, so the calendar has to create it. The callback stands in
    // for opening the file on the desktop.
    IcsStudyCalendar cal(dir.path() + "/data", [&](const QString& path) {
        opened.push_back(path);
        return true;
    });
    ASSERT_TRUE(cal.requestAccess());
    std::string error;
    auto first = cal.saveDailyEvent({"Brevanto · Lernzeit", {2027, 3, 7, 18, 0}, 30}, &error);
    ASSERT_TRUE(first) << error;
    EXPECT_EQ(cal.savedFile(), cal.path());
    QString text = readAll(cal.path());
    EXPECT_EQ(text.count("BEGIN:VEVENT"), 1);
    EXPECT_TRUE(text.contains(QString::fromStdString("UID:" + *first)));
    EXPECT_TRUE(first->ends_with("@palomir.trainer.Brevanto"));
    EXPECT_TRUE(text.contains("DTSTART:20270307T180000"));
    EXPECT_TRUE(text.contains("DTEND:20270307T183000"));
    EXPECT_TRUE(text.contains("RRULE:FREQ=DAILY"));
    EXPECT_TRUE(text.contains("SUMMARY:Brevanto · Lernzeit"));

    auto second = cal.saveDailyEvent({"Brevanto · study time", {2027, 3, 8, 7, 5}, 2}, &error);
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);  // a calendar that imports it gets one more event
    text = readAll(cal.path());
    // The file is replaced, not extended: it holds the newest event alone, under the new UID.
    EXPECT_EQ(text.count("BEGIN:VEVENT"), 1);
    EXPECT_TRUE(text.contains(QString::fromStdString("UID:" + *second)));
    EXPECT_TRUE(text.contains("DTSTART:20270308T070500"));
    EXPECT_TRUE(text.contains("DTEND:20270308T071000"));  // at least five minutes
    // Looks for temporary files that a finished write would have left beside the .ics file.
    EXPECT_FALSE(QDir(dir.path() + "/data").entryList({"*.ics.*"}).size());
    EXPECT_EQ(opened, (std::vector<QString>{cal.path(), cal.path()}));
}

// Without a desktop calendar the event goes to the file, and the screen is
// told where it is; with one, nothing is written to a file.
TEST(DesktopStudyCalendar, FallsBackToTheFileWhenNoCalendarAnswers) {
    // A desktop calendar that can be switched on. Its ids count successful saves alone, so a
    // refused save uses up no number.
    struct Calendar : StudyCalendarStore {
        bool up = false;
        int saved = 0;
        bool requestAccess() override { return up; }
        std::optional<std::string> saveDailyEvent(const DailyStudyEvent&, std::string* error) override {
            if (!up) {
                if (error) *error = "no server";
                return std::nullopt;
            }
            return "eds-" + std::to_string(++saved);
        }
    };
    QTemporaryDir dir;
    auto eds = std::make_shared<Calendar>();
    int opened = 0;
    auto file = std::make_shared<IcsStudyCalendar>(dir.path(), [&](const QString&) { return ++opened > 0; });
    DesktopStudyCalendar cal(eds, file);
    // Access is granted although the desktop calendar refuses, because the file can take the
    // event.
    ASSERT_TRUE(cal.requestAccess());
    std::string error;
    auto id = cal.saveDailyEvent({"t", {2027, 3, 7, 18, 0}, 30}, &error);
    ASSERT_TRUE(id) << error;
    EXPECT_EQ(cal.savedFile(), file->path());
    EXPECT_EQ(opened, 1);
    // The choice is made anew on each save, so the same object moves to the desktop calendar as
    // soon as it answers.
    eds->up = true;
    EXPECT_EQ(cal.saveDailyEvent({"t", {2027, 3, 7, 18, 0}, 30}, &error), "eds-1");
    // The path of the earlier save is cleared; otherwise the screen would point to a file that
    // does not hold this event.
    EXPECT_TRUE(cal.savedFile().isEmpty());
    EXPECT_EQ(opened, 1);
}

TEST(IcsStudyCalendar, UnwritableFolderIsRefused) {
    QTemporaryDir dir;
    // A plain file where a folder is needed makes creating the subfolder fail for any user, even
    // root, which permission bits would not.
    QFile blocker(dir.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    IcsStudyCalendar cal(dir.path() + "/file/sub");
    EXPECT_FALSE(cal.requestAccess());
    std::string error;
    EXPECT_FALSE(cal.saveDailyEvent({"t", {2027, 3, 7, 18, 0}, 30}, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
