/*
 * Mirrors the pending reminders as systemd user units, a timer and a oneshot service for each, so
 * that they fire without the app running. A sync writes the units that differ, links the timers
 * into the wants folder, deletes units whose reminder is gone and passes the names of changed and
 * removed timers to the manager. The manager reloads systemd over D-Bus before it stops and
 * restarts them. The unit files themselves are the only record of what is installed, so each sync
 * compares against the folder and not against remembered state.
 */
#include "app/platform/SystemdReminderTimers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <filesystem>
#include <map>

#include "app/platform/AppLog.h"

namespace brevanto::app {

namespace {
constexpr const char* kSystemd = "org.freedesktop.systemd1";
constexpr const char* kSystemdPath = "/org/freedesktop/systemd1";
constexpr const char* kManager = "org.freedesktop.systemd1.Manager";
// The folder in which systemd looks for links to the units that timers.target pulls in.
constexpr const char* kWants = "timers.target.wants";

// Returns at once; the outcome arrives through the event loop. The follow-up runs after an error
// too, so a failed reload is logged and the stops and restarts are still sent.
void callManager(const QString& method, const QVariantList& args, std::function<void()> then = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kSystemd, kSystemdPath, kManager, method);
    call.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 10000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, method, then] {
        if (watcher->isError()) logFailure("ReminderTimers", method.toStdString(), watcher->error().message().toStdString());
        // The watcher has no parent, so it must delete itself, and deferred because this runs
        // inside its own signal.
        watcher->deleteLater();
        if (then) then();
    });
}

// Written beside and renamed over, so a unit is never seen half written;
// not synced to disk: the units are made again from the store at start.
bool writeIfChanged(const QString& path, const QByteArray& text, QString* error) {
    QFile old(path);
    // False means unchanged as well as failed; only the error text tells them apart.
    if (old.open(QIODevice::ReadOnly) && old.readAll() == text) return false;
    old.close();
    const QString temp = path + QStringLiteral(".new");
    QFile f(temp);
    std::error_code ec;
    // The flush hands Qt's buffer to the system, so that a full disk shows up here and not after
    // the rename.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size() || !f.flush()) {
        if (error && error->isEmpty()) *error = temp + QStringLiteral(": ") + f.errorString();
        f.remove();
        return false;
    }
    f.close();
    // Replaces an existing target, which QFile::rename refuses to do.
    std::filesystem::rename(QFile::encodeName(temp).toStdString(), QFile::encodeName(path).toStdString(), ec);
    if (ec) {
        if (error && error->isEmpty()) *error = path + QStringLiteral(": ") + QString::fromStdString(ec.message());
        QFile::remove(temp);
        return false;
    }
    return true;
}

}  // namespace

void DBusUserUnitManager::apply(const QStringList& start, const QStringList& stop) {
    // The new files must be loaded before a timer is started from them.
    callManager(QStringLiteral("Reload"), {}, [start, stop] {
        for (const auto& u : stop) callManager(QStringLiteral("StopUnit"), {u, QStringLiteral("replace")});
        // Restarted rather than started, so that a timer already running takes up its new time.
        for (const auto& u : start) callManager(QStringLiteral("RestartUnit"), {u, QStringLiteral("replace")});
    });
}

// Asks the bus whether systemd's name has an owner, which does not start anything. The answer
// comes later through the event loop, even without a bus, so callers see one order of events. If
// the context is destroyed first, no answer comes.
void DBusUserUnitManager::probe(QObject* context, int timeoutMs, std::function<void(bool)> answer) {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        QTimer::singleShot(0, context, [answer] { answer(false); });
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                       "org.freedesktop.DBus", "NameHasOwner");
    call << QString::fromLatin1(kSystemd);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, timeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, answer] {
        QDBusPendingReply<bool> reply = *watcher;
        watcher->deleteLater();
        answer(!reply.isError() && reply.value());
    });
}

SystemdReminderTimers::SystemdReminderTimers(QString unitFolder, QString program, QString storePath,
                                             std::shared_ptr<UserUnitManager> manager)
    : folder_(std::move(unitFolder)), program_(std::move(program)), store_(std::move(storePath)),
      manager_(std::move(manager)) {}

QString SystemdReminderTimers::defaultUnitFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
}

// Turns an identifier into a unit name, byte by byte. The underscore is escaped as well, so
// different identifiers cannot end up with the same name: "a_b" becomes "a_5fb" and "a b" becomes
// "a_20b", each after the prefix. A letter outside ASCII gives one escape for each of its UTF-8
// bytes.
QString SystemdReminderTimers::unitBase(const std::string& identifier) {
    QString out = QString::fromLatin1(kUnitPrefix);
    for (unsigned char c : identifier) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-')
            out += QChar(c);
        else
            out += QStringLiteral("_%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
    }
    return out;
}

// Makes one word of an ExecStart line. Percent and dollar signs are doubled because systemd
// expands specifiers and variables even inside quotes, so 50% becomes "50%%" with its quotes.
// Control characters become hex escapes, which keeps a line break from ending the line.
QString SystemdReminderTimers::quoteArgument(const QString& word) {
    QString out = QStringLiteral("\"");
    for (QChar c : word) {
        if (c == u'\\' || c == u'"') out += u'\\', out += c;
        else if (c == u'%') out += QStringLiteral("%%");
        else if (c == u'$') out += QStringLiteral("$$");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f) out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else out += c;
    }
    return out + u'"';
}

QString SystemdReminderTimers::timerText(const NotificationRequest& r) const {
    char when[32];
    // A full date without a time zone fires once, in local time, for example 2030-01-05 07:30:00.
    // Those 19 characters fit the buffer with room to spare.
    std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:00", r.fire.year, r.fire.month, r.fire.day, r.fire.hour,
                  r.fire.minute);
    // With Persistent, a time that passed while the timer was inactive fires when the timer is
    // next started.
    return QStringLiteral(
               "[Unit]\nDescription=Brevanto study reminder\n\n"
               "[Timer]\nOnCalendar=%1\nPersistent=true\nAccuracySec=30s\nUnit=%2.service\n\n"
               "[Install]\nWantedBy=timers.target\n")
        .arg(QString::fromLatin1(when), unitBase(r.identifier));
}

QString SystemdReminderTimers::serviceText(const NotificationRequest& r) const {
    // The values go in through a single arg call, which replaces all markers in one pass. Chained
    // calls would take a percent sign and digit inside an earlier value for a marker.
    return QStringLiteral(
               "[Unit]\nDescription=Brevanto study reminder\n\n"
               "[Service]\nType=oneshot\nExecStart=%1 --notify %2 --store %3\n")
        .arg(quoteArgument(program_), quoteArgument(QString::fromStdString(r.identifier)), quoteArgument(store_));
}

QStringList SystemdReminderTimers::installed() const {
    QStringList out;
    // The size of the literal includes its closing zero, so 7 - 1 = 6 characters are cut off.
    for (const QString& f : QDir(folder_).entryList({QString::fromLatin1(kUnitPrefix) + "*.timer"}, QDir::Files))
        out << f.chopped(int(sizeof(".timer") - 1));
    out.sort();
    return out;
}

bool SystemdReminderTimers::sync(const std::vector<NotificationRequest>& pending, QString* error) {
    QString firstError;
    const QDir dir(folder_);
    // Creating the inner folder creates the unit folder above it as well.
    if (!QDir().mkpath(dir.filePath(kWants))) {
        if (error) *error = folder_ + QStringLiteral(": cannot create the unit folder");
        return false;
    }
    std::map<QString, const NotificationRequest*> wanted;
    // The map points into the caller's list, which must stay unchanged during the sync. If two
    // requests share an identifier, the later one wins.
    for (const auto& r : pending) wanted[unitBase(r.identifier)] = &r;

    QStringList start, stop;
    for (const auto& [base, r] : wanted) {
        const bool timerNew = writeIfChanged(dir.filePath(base + ".timer"), timerText(*r).toUtf8(), &firstError);
        const bool serviceNew = writeIfChanged(dir.filePath(base + ".service"), serviceText(*r).toUtf8(), &firstError);
        // What `systemctl --user enable` would do for WantedBy=timers.target.
        const QString link = dir.filePath(QString::fromLatin1(kWants) + "/" + base + ".timer");
        // The target is relative to the wants folder, so it leads one level up to the timer file.
        // An existing link is kept.
        if (!QFileInfo(link).isSymLink() && !QFile::link("../" + base + ".timer", link) && firstError.isEmpty())
            firstError = link + QStringLiteral(": cannot link");
        // Units whose text is unchanged are not restarted, so repeating a sync with the same
        // requests sends nothing to systemd.
        if (timerNew || serviceNew) start << base + ".timer";
    }
    for (const QString& base : installed()) {
        if (wanted.count(base)) continue;
        // The link goes before the file it points to, so that it is not left dangling if the
        // removal is cut short.
        QFile::remove(dir.filePath(QString::fromLatin1(kWants) + "/" + base + ".timer"));
        QFile::remove(dir.filePath(base + ".timer"));
        QFile::remove(dir.filePath(base + ".service"));
        stop << base + ".timer";
    }
    // Without a manager only the files are brought up to date. This comes before the error check,
    // so one unit that could not be written does not hold up the others.
    if (manager_ && (!start.isEmpty() || !stop.isEmpty())) manager_->apply(start, stop);
    if (!firstError.isEmpty()) {
        if (error) *error = firstError;
        return false;
    }
    return true;
}

}  // namespace brevanto::app
