/*
 * Follows reminders from the pending list into systemd user units and on to the entry those units
 * run. A sync writes a timer and a service for each request, removes those no longer wanted and
 * passes the manager just the differences; the centre calls it when its list changes. The notify
 * entry works from the store file alone, as it runs in a process of its own. Unit files land in a
 * temporary folder, and a fake manager records the calls, so no real systemd is involved.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>

#include "app/platform/NotificationCenter.h"
#include "app/platform/ReminderEntry.h"
#include "app/platform/SystemdReminderTimers.h"

namespace {
using namespace brevanto::app;
using palomir::trainer::FixedClock;

// Makes a separate clock on each call; the tests here move through time by passing a new one.
std::shared_ptr<FixedClock> at(int day, int hour, int minute) {
    using namespace std::chrono;
    return std::make_shared<FixedClock>(sys_days{year{2027} / March / day} + hours{hour} + minutes{minute});
}

NotificationRequest req(const std::string& id, LocalDateTime fire) { return {id, "Zeit", "Ziel", true, fire}; }

// A missing file gives empty text, so the checks that a unit is gone ask for the file itself
// instead.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Starts nothing. The number of recorded calls matters as much as their contents, since the tests
// count how often the manager is troubled.
struct FakeManager : UserUnitManager {
    std::vector<std::pair<QStringList, QStringList>> calls;  // (start, stop)
    void apply(const QStringList& start, const QStringList& stop) override { calls.emplace_back(start, stop); }
};

// The program and store paths contain spaces on purpose, so a missing quote in ExecStart would
// show. Timers made from one object share its manager and folder.
struct Units {
    QTemporaryDir dir;
    std::shared_ptr<FakeManager> manager = std::make_shared<FakeManager>();
    QString folder() const { return dir.path() + "/systemd/user"; }
    QString store() const { return dir.path() + "/data dir/notifications.json"; }
    std::shared_ptr<SystemdReminderTimers> make() {
        return std::make_shared<SystemdReminderTimers>(folder(), "/opt/Bre vanto/brevanto", store(), manager);
    }
};

TEST(ReminderTimers, UnitNamesAndArgumentsAreEscaped) {
    // Other bytes become an underscore and two hex digits of their UTF-8 form, so a space gives
    // _20 and ü gives _c3_bc. The underscore is escaped too; otherwise "a b" and "a_20b" would end
    // up with the same unit name.
    const std::vector<std::pair<std::string, QString>> names{
        {"zentavo.study.2027-03-07", "brevanto-reminder-zentavo.study.2027-03-07"},
        {"a b/c", "brevanto-reminder-a_20b_2fc"},
        {"x_y", "brevanto-reminder-x_5fy"},
        {"ü", "brevanto-reminder-_c3_bc"},
    };
    for (const auto& [id, unit] : names) EXPECT_EQ(SystemdReminderTimers::unitBase(id), unit) << id;
    // systemd expands % and $ inside quotes as well, so both are doubled. A raw line break would
    // end the setting, so it is written as \x0a.
    const std::vector<std::pair<QString, QString>> words{
        {"/opt/Bre vanto/brevanto", R"("/opt/Bre vanto/brevanto")"},
        {R"(a"b\c)", R"("a\"b\\c")"},
        {"50%$HOME", R"("50%%$$HOME")"},
        {"line\nbreak", R"("line\x0abreak")"},
    };
    for (const auto& [word, quoted] : words) EXPECT_EQ(SystemdReminderTimers::quoteArgument(word), quoted);
}

TEST(ReminderTimers, PendingRequestsBecomePersistentTimersThatRunTheNotifyEntry) {
    Units u;
    auto timers = u.make();
    QString error;
    ASSERT_TRUE(timers->sync({req("zentavo.study.2027-03-07", {2027, 3, 7, 18, 0}),
                              req("zentavo.study.2027-03-08", {2027, 3, 8, 18, 0})},
                             &error))
        << error.toStdString();
    EXPECT_EQ(timers->installed(), (QStringList{"brevanto-reminder-zentavo.study.2027-03-07",
                                                "brevanto-reminder-zentavo.study.2027-03-08"}));
    const QString base = u.folder() + "/brevanto-reminder-zentavo.study.2027-03-07";
    const QString timer = readAll(base + ".timer");
    // The line ends right after the seconds, without a time zone, so systemd reads it as local
    // time.
    EXPECT_TRUE(timer.contains("OnCalendar=2027-03-07 18:00:00\n")) << timer.toStdString();
    // Makes systemd catch up on a run missed while the machine was off. Several timers can then
    // fire together at login, which the notify entry has to sort out.
    EXPECT_TRUE(timer.contains("Persistent=true\n"));
    EXPECT_TRUE(timer.contains("Unit=brevanto-reminder-zentavo.study.2027-03-07.service\n"));
    EXPECT_TRUE(timer.contains("WantedBy=timers.target\n"));
    const QString service = readAll(base + ".service");
    EXPECT_TRUE(service.contains("Type=oneshot\n"));
    // The unit carries the identifier and the store path, not the text: what is shown, and whether
    // it is shown at all, is decided from the store when the timer fires.
    EXPECT_TRUE(service.contains(R"(ExecStart="/opt/Bre vanto/brevanto" --notify "zentavo.study.2027-03-07" --store ")" +
                                 u.store() + "\"\n"))
        << service.toStdString();
    // Enabled as `systemctl --user enable` would: a link in timers.target.wants.
    const QFileInfo link(u.folder() + "/timers.target.wants/brevanto-reminder-zentavo.study.2027-03-07.timer");
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), base + ".timer");
    ASSERT_EQ(u.manager->calls.size(), 1u);
    // Both new timers go out in one call, with nothing to stop.
    EXPECT_EQ(u.manager->calls[0].first.size(), 2);
    EXPECT_TRUE(u.manager->calls[0].second.isEmpty());

    // The same list again: nothing written, the manager not bothered.
    ASSERT_TRUE(timers->sync({req("zentavo.study.2027-03-07", {2027, 3, 7, 18, 0}),
                              req("zentavo.study.2027-03-08", {2027, 3, 8, 18, 0})}));
    EXPECT_EQ(u.manager->calls.size(), 1u);

    // A new time for one day, the other gone: one change to the manager.
    ASSERT_TRUE(timers->sync({req("zentavo.study.2027-03-08", {2027, 3, 8, 7, 5})}));
    ASSERT_EQ(u.manager->calls.size(), 2u);
    // 03-08 moved from 18:00 to 07:05, so its timer is started again; 03-07 left the list, so its
    // timer is stopped. The services are not named, as the timers start them.
    EXPECT_EQ(u.manager->calls[1].first, QStringList{"brevanto-reminder-zentavo.study.2027-03-08.timer"});
    EXPECT_EQ(u.manager->calls[1].second, QStringList{"brevanto-reminder-zentavo.study.2027-03-07.timer"});
    EXPECT_FALSE(QFile::exists(base + ".timer"));
    EXPECT_FALSE(QFile::exists(base + ".service"));
    // Asks for the link itself: a link whose target is gone would pass for missing in an ordinary
    // existence check.
    EXPECT_FALSE(QFileInfo(u.folder() + "/timers.target.wants/brevanto-reminder-zentavo.study.2027-03-07.timer").isSymLink());
    EXPECT_TRUE(readAll(u.folder() + "/brevanto-reminder-zentavo.study.2027-03-08.timer").contains("2027-03-08 07:05:00"));

    // Units of other programs in the folder are never touched.
    QFile other(u.folder() + "/backup.timer");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    // With an empty list all units of the app go, while backup.timer, which lacks their name
    // prefix, has to stay.
    ASSERT_TRUE(timers->sync({}));
    EXPECT_TRUE(timers->installed().isEmpty());
    EXPECT_TRUE(QFile::exists(u.folder() + "/backup.timer"));
}

TEST(ReminderTimers, UnwritableFolderIsReported) {
    QTemporaryDir dir;
    // A plain file takes the place of the parent folder, so the unit folder cannot be created.
    QFile blocker(dir.path() + "/systemd");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // No manager is given: the error has to come from the files.
    SystemdReminderTimers timers(dir.path() + "/systemd/user", "/bin/brevanto", dir.path() + "/n.json", nullptr);
    QString error;
    EXPECT_FALSE(timers.sync({req("a", {2027, 3, 7, 18, 0})}, &error));
    EXPECT_FALSE(error.isEmpty());
}

// With a user manager the centre keeps the units in step with every change,
// writes the store once per rebuild, and its own timer does not fire.
TEST(ReminderTimers, TheCentreHandsItsRequestsToTheUnits) {
    Units u;
    auto timers = u.make();
    std::vector<std::string> shown;
    // The folder of the store path named in the units, so the centre writes the very file that the
    // notify entry will read.
    const QString data = QFileInfo(u.store()).absolutePath();
    DesktopNotificationCenter centre(
        data, at(7, 12, 0),
        [&](const NotificationRequest& r) {
            shown.push_back(r.identifier);
            return true;
        },
        [](QObject*, std::function<void(bool)> answer) { answer(true); },
        [timers](QObject*, std::function<void(std::shared_ptr<SystemdReminderTimers>)> answer) { answer(timers); });
    // Left from a run without a user manager: a day long past, never handed
    // to a unit, and one still to come.
    centre.replacePending({}, {req("stale", {2027, 3, 5, 18, 0}), req("soon", {2027, 3, 7, 18, 0})});
    int changes = 0;
    centre.onDeliveryChanged = [&] { ++changes; };
    EXPECT_TRUE(centre.firesWhileClosed() == false);  // not known before start
    // The probe answers within this call, so the first sync is done and the change reported by the
    // time it returns.
    centre.start();
    EXPECT_TRUE(centre.firesWhileClosed());
    EXPECT_EQ(changes, 1);
    // The clock stands at 03-07 12:00: stale is 42 hours past and gets no unit, soon is six hours
    // ahead and gets one.
    EXPECT_EQ(timers->installed(), QStringList{"brevanto-reminder-soon"});
    centre.removePendingRequests({"soon"});
    // Leaves just the calls of the rebuild below to be counted.
    u.manager->calls.clear();
    std::vector<NotificationRequest> days;
    // Days below 10 get a leading zero, so 7 gives 2027-03-07 and 10 stays as it is; the removals
    // below rely on these exact names.
    for (int d = 7; d < 12; ++d) days.push_back(req("zentavo.study.2027-03-" + std::to_string(d).insert(0, d < 10 ? "0" : ""), {2027, 3, d, 18, 0}));
    EXPECT_EQ(centre.replacePending({}, days), 5);
    EXPECT_EQ(timers->installed().size(), 5);
    EXPECT_EQ(u.manager->calls.size(), 1u);  // one rebuild, one reload
    centre.removePendingRequests({"zentavo.study.2027-03-07"});
    EXPECT_EQ(timers->installed().size(), 4);
    EXPECT_EQ(centre.deliverDue(), 0);
    EXPECT_TRUE(shown.empty());
    centre.removePendingRequests({"zentavo.study.2027-03-08", "zentavo.study.2027-03-09", "zentavo.study.2027-03-10",
                                  "zentavo.study.2027-03-11"});
    EXPECT_TRUE(timers->installed().isEmpty());
}

TEST(NotifyEntry, ShowsItsRequestOnceAndOnlyTheNewestAfterATimeAway) {
    QTemporaryDir dir;
    const QString path = dir.path() + "/notifications.json";
    // Writes the file directly, without a centre, because the file is all that the entry gets to
    // see.
    auto write = [&](std::vector<NotificationRequest> list) {
        PendingNotificationStore store(path);
        store.authorization = NotificationAuthorization::authorized;
        store.pending = std::move(list);
        ASSERT_TRUE(store.save());
    };
    // Loads the file anew each time, so it shows what the entry saved. A store that fails to load
    // also gives an empty list.
    auto pending = [&] {
        PendingNotificationStore store(path);
        store.load();
        std::vector<std::string> ids;
        for (const auto& r : store.pending) ids.push_back(r.identifier);
        return ids;
    };
    std::vector<std::string> shown;
    bool refuse = false;
    // Returning false plays a desktop that refuses the notification; nothing is recorded then.
    DesktopNotificationCenter::Poster poster = [&](const NotificationRequest& r) {
        if (refuse) return false;
        shown.push_back(r.identifier + ":" + r.title);
        return true;
    };

    write({req("d7", {2027, 3, 7, 18, 0}), req("d8", {2027, 3, 8, 18, 0})});
    EXPECT_EQ(deliverReminder(path, "d7", *at(7, 18, 0), poster), ReminderOutcome::shown);
    EXPECT_EQ(shown, (std::vector<std::string>{"d7:Zeit"}));
    // The entry takes its own request out of the file and leaves d8, which is not due yet.
    EXPECT_EQ(pending(), (std::vector<std::string>{"d8"}));
    // Run again (or for a cancelled reminder): nothing is shown.
    EXPECT_EQ(deliverReminder(path, "d7", *at(7, 18, 1), poster), ReminderOutcome::notPending);
    EXPECT_EQ(shown.size(), 1u);

    // Three days away: the timers of all three run at the next login, in any
    // order; one notification is shown, the newest, and none is left.
    write({req("d7", {2027, 3, 7, 18, 0}), req("d8", {2027, 3, 8, 18, 0}), req("d9", {2027, 3, 9, 18, 0}),
           req("d12", {2027, 3, 12, 18, 0})});
    shown.clear();
    const auto login = at(10, 8, 0);
    // At 08:00 on the 10th d7, d8 and d9 are all due. d8 gives way to the newer d9 and leaves it
    // pending, so that its own timer can show it.
    EXPECT_EQ(deliverReminder(path, "d8", *login, poster), ReminderOutcome::standsForNewer);
    EXPECT_EQ(deliverReminder(path, "d9", *login, poster), ReminderOutcome::shown);
    // By now the earlier calls have cleared d7 away, so the last timer finds nothing to show.
    EXPECT_EQ(deliverReminder(path, "d7", *login, poster), ReminderOutcome::notPending);
    EXPECT_EQ(shown, (std::vector<std::string>{"d9:Zeit"}));
    // d12 is still ahead, so catching up must not take it along.
    EXPECT_EQ(pending(), (std::vector<std::string>{"d12"}));

    // A desktop that refuses: reported as failed, and not tried again.
    refuse = true;
    EXPECT_EQ(deliverReminder(path, "d12", *at(12, 18, 0), poster), ReminderOutcome::failed);
    EXPECT_TRUE(pending().empty());

    // A broken store is a failure and stays for a person to look at.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{broken");
    f.close();
    EXPECT_EQ(deliverReminder(path, "d12", *at(12, 18, 0), poster), ReminderOutcome::failed);
    // Compares the raw bytes, since pending() would be empty for a broken file and an emptied one
    // alike. The entry must not save after a failed load, as that would set this file aside.
    EXPECT_EQ(readAll(path), "{broken");
}

}  // namespace
