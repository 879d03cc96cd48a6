/*
 * Delivers one stored reminder from the command line, so that a timer can run it without the app's
 * window. The entry reads the identifier and store file from its arguments, then delivery locks
 * and loads the store, decides whether this reminder is still wanted, posts it and saves the store
 * without it. The lock is held until delivery returns, so loading, posting and saving form one
 * step for others who take the same lock.
 */
#include "app/platform/ReminderEntry.h"

#include <QCoreApplication>
#include <QLockFile>
#include <QStringList>

#include <algorithm>
#include <cstring>

#include "app/platform/AppLog.h"

namespace brevanto::app {

bool isNotifyEntry(int argc, char** argv) { return argc >= 2 && std::strcmp(argv[1], "--notify") == 0; }

ReminderOutcome deliverReminder(const QString& storePath, const std::string& identifier,
                                const palomir::trainer::Clock& clock, const DesktopNotificationCenter::Poster& poster) {
    PendingNotificationStore store(storePath);
    QLockFile lock(store.lockPath());
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000)) logFailure("Notifications", "lock", store.lockPath().toStdString());
    QString error;
    if (!store.load(&error)) {
        logFailure("Notifications", "load", error.toStdString());
        return ReminderOutcome::failed;
    }
    const auto it = std::find_if(store.pending.begin(), store.pending.end(),
                                 [&](const NotificationRequest& r) { return r.identifier == identifier; });
    if (it == store.pending.end()) return ReminderOutcome::notPending;  // cancelled, or shown already
    // A copy, because the erasing below would leave a reference into the list dangling.
    const NotificationRequest request = *it;
    const LocalDateTime now = LocalDateTime::now(clock);
    // With requests for 09:00 and 10:00 and a clock at 10:05, the 09:00 run is dropped here, while
    // the 10:00 run is shown and clears both. Two requests for the same minute do not displace
    // each other.
    const bool newerDue = std::any_of(store.pending.begin(), store.pending.end(), [&](const NotificationRequest& r) {
        return r.fire <= now && request.fire < r.fire;
    });
    if (newerDue) {
        store.pending.erase(std::find(store.pending.begin(), store.pending.end(), request));
        if (!store.save(&error)) logFailure("Notifications", "save", error.toStdString());
        return ReminderOutcome::standsForNewer;
    }
    // An empty poster counts as not shown.
    const bool shown = poster && poster(request);
    if (!shown) logFailure("Notifications", "show", identifier);
    // Shown or not, its timer has run: it is no longer pending, nor are the
    // older ones it stands for.
    std::erase_if(store.pending, [&](const NotificationRequest& r) {
        return r.identifier == identifier || (r.fire <= now && r.fire < request.fire);
    });
    if (!store.save(&error)) logFailure("Notifications", "save", error.toStdString());
    return shown ? ReminderOutcome::shown : ReminderOutcome::failed;
}

int runNotifyEntry(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Brevanto"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        logLine("[Notifications] usage: brevanto --notify ID [--store FILE]");
        return 2;
    }
    const std::string id = args.at(2).toStdString();
    QString store = DesktopNotificationCenter::defaultFolder() + QLatin1Char('/') +
                    QLatin1String(DesktopNotificationCenter::kFileName);
    // A missing option gives -1, and one without a following word keeps the default file.
    const int at = int(args.indexOf(QStringLiteral("--store")));
    if (at > 0 && at + 1 < args.size()) store = args.at(at + 1);
    const auto outcome = deliverReminder(store, id, *palomir::trainer::Clock::system(),
                                         DesktopNotificationCenter::dbusPoster());
    // A cancelled or superseded reminder exits with 0, so its unit does not count as failed.
    return outcome == ReminderOutcome::failed ? 1 : 0;
}

}  // namespace brevanto::app
