// The platform stand-ins against real desktop services, each on a private
// session bus of its own.
#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <chrono>

#include "PrivateBus.h"
#include "app/platform/NotificationCenter.h"
#include "app/platform/ReminderEntry.h"
#include "app/platform/StudyCalendar.h"
#include "core/util/Clock.h"

namespace {
using namespace brevanto::app;
using platformtest::PrivateBus;

// An X server of its own for a notification server that needs a display.
struct Display {
    QProcess xvfb;
    QString why;
    Display() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty()) {
            why = "Xvfb is not installed";
            return;
        }
        xvfb.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        if (!xvfb.waitForStarted(30000) || !apptest::waitFor([&] { return xvfb.canReadLine(); })) {
            why = "Xvfb did not start";
            return;
        }
        qputenv("DISPLAY", ":" + xvfb.readLine().trimmed());
    }
    ~Display() {
        xvfb.terminate();
        if (!xvfb.waitForFinished(3000)) xvfb.kill();
    }
};

quint32 displayedByDunst() {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                                       "org.freedesktop.DBus.Properties", "Get");
    call << QString("org.dunstproject.cmd0") << QString("displayedLength");
    const QDBusReply<QDBusVariant> reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    return reply.isValid() ? reply.value().variant().toUInt() : 0;
}

TEST(DesktopServices, AReminderReachesTheNotificationServer) {
    PrivateBus bus(false);  // only the server started here answers
    SKIP_WITHOUT(bus);
    // Nobody answers yet: the centre says so, without waiting on the bus.
    QTemporaryDir data;
    DesktopNotificationCenter centre(data.path());
    std::optional<bool> granted;
    centre.requestAuthorizationAsync([&](bool v) { granted = v; });
    ASSERT_TRUE(apptest::waitFor([&] { return granted.has_value(); }));
    EXPECT_FALSE(*granted);

    Display display;
    if (!display.why.isEmpty()) GTEST_SKIP() << display.why.toStdString();
    if (!bus.startService("dunst", {}, "org.freedesktop.Notifications"))
        GTEST_SKIP() << bus.unavailable().toStdString();
    granted.reset();
    centre.requestAuthorizationAsync([&](bool v) { granted = v; });
    ASSERT_TRUE(apptest::waitFor([&] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);

    // What a timer unit runs: the notify entry over the real bus.
    const auto now = LocalDateTime::now(*palomir::trainer::Clock::system());
    ASSERT_EQ(centre.replacePending({}, {{"zentavo.study.now", "Time for your flight", "Your daily goal is waiting.",
                                          true, now}, {"zentavo.study.next", "t", "b", true, now.plusDays(1)}}), 2);
    EXPECT_EQ(deliverReminder(centre.store().path(), "zentavo.study.now", *palomir::trainer::Clock::system(),
                              DesktopNotificationCenter::dbusPoster()),
              ReminderOutcome::shown);
    EXPECT_TRUE(apptest::waitFor([] { return displayedByDunst() >= 1; }));
    ASSERT_EQ(centre.pendingRequests().size(), 1u);

    // And the app's binary itself, as ExecStart names it.
    const QString app = QStringLiteral(BREVANTO_BINARY_DIR) + "/app/brevanto";
    if (!QFileInfo(app).isExecutable()) return;
    QProcess entry;
    entry.start(app, {"--notify", "zentavo.study.next", "--store", centre.store().path()});
    ASSERT_TRUE(entry.waitForFinished(60000));
    EXPECT_EQ(entry.exitCode(), 0);
    // Shown as asked (the timer decides when), so no longer pending.
    PendingNotificationStore store(centre.store().path());
    ASSERT_TRUE(store.load());
    EXPECT_EQ(store.pending.size(), 0u);
}

TEST(DesktopServices, EachCalendarEntryIsANewEventInEvolutionDataServer) {
    if (!EdsStudyCalendar::built()) GTEST_SKIP() << "built without Evolution Data Server";
    PrivateBus bus;
    SKIP_WITHOUT(bus);
    if (!QFile::exists("/usr/libexec/evolution-source-registry") &&
        QStandardPaths::findExecutable("evolution-source-registry").isEmpty())
        GTEST_SKIP() << "Evolution Data Server is not installed";
    EdsStudyCalendar eds;
    ASSERT_TRUE(eds.requestAccess());
    std::string error;
    const auto first = eds.saveDailyEvent({"Brevanto · study time", {2027, 3, 7, 18, 0}, 30}, &error);
    ASSERT_TRUE(first) << error;
    const auto second = eds.saveDailyEvent({"Brevanto · study time", {2027, 3, 8, 7, 5}, 45}, &error);
    ASSERT_TRUE(second) << error;
    EXPECT_NE(*first, *second);

    // The local calendar of the throwaway home holds both, once the server
    // has written its file (it waits a few seconds before it does).
    const QString file = bus.home() + "/data/evolution/calendar/system/calendar.ics";
    QString text;
    ASSERT_TRUE(apptest::waitFor(
        [&] {
            QFile f(file);
            text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
            return text.contains(QString::fromStdString(*second));
        },
        20000))
        << file.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(*first)));
    EXPECT_EQ(text.count("SUMMARY:Brevanto · study time"), 2);
    EXPECT_TRUE(text.contains("RRULE:FREQ=DAILY"));

    // Through the app's calendar: the desktop one is used, no file.
    QTemporaryDir data;
    int opened = 0;
    DesktopStudyCalendar cal(std::make_shared<EdsStudyCalendar>(),
                             std::make_shared<IcsStudyCalendar>(data.path(), [&](const QString&) { return ++opened; }));
    ASSERT_TRUE(cal.saveDailyEvent({"t", {2027, 3, 9, 18, 0}, 30}, &error));
    EXPECT_TRUE(cal.savedFile().isEmpty());
    EXPECT_EQ(opened, 0);
}

TEST(DesktopServices, WithoutACalendarServerTheFileIsUsed) {
    PrivateBus bus(false);  // a bus on which no calendar can start
    SKIP_WITHOUT(bus);
    QTemporaryDir data;
    int opened = 0;
    DesktopStudyCalendar cal(std::make_shared<EdsStudyCalendar>(),
                             std::make_shared<IcsStudyCalendar>(data.path(), [&](const QString&) { return ++opened; }));
    std::string error;
    ASSERT_TRUE(cal.requestAccess());
    ASSERT_TRUE(cal.saveDailyEvent({"t", {2027, 3, 9, 18, 0}, 30}, &error)) << error;
    EXPECT_EQ(cal.savedFile(), data.path() + "/study-plan.ics");
    EXPECT_EQ(opened, 1);
}

}  // namespace
