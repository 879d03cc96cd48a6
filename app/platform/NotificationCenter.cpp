/*
 * Keeps reminder requests in a JSON file and has them shown either by systemd timer units or by an
 * in-app timer that posts over D-Bus. A change to the list goes through edit(), which takes the
 * file lock, reads the file again, applies the change and has persist() save it and bring the
 * units in line. start() asks two questions that are answered by callback: whether a notification
 * service exists and whether a user systemd manager runs, and the second answer picks the way of
 * delivery. Times are wall-clock minutes without a zone, so comparing and adding them involves no
 * offset.
 */
#include "app/platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QCoreApplication>
#include <QLockFile>
#include <QPointer>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/platform/AppLog.h"
#include "app/platform/SystemdReminderTimers.h"
#include "core/data/DriverFactory.h"

namespace brevanto::app {

namespace chr = std::chrono;

// These words are also what the store file holds under "authorization", and authorizationFrom()
// matches against them. Changing one makes load() reject files that were written with the old
// word.
const char* toString(NotificationAuthorization a) {
    switch (a) {
        case NotificationAuthorization::notDetermined: return "notDetermined";
        case NotificationAuthorization::denied: return "denied";
        case NotificationAuthorization::authorized: return "authorized";
        case NotificationAuthorization::provisional: return "provisional";
        case NotificationAuthorization::ephemeral: return "ephemeral";
    }
    return "notDetermined";
}

namespace {

// Reverses toString() by trying each value, so a new enumerator has to be added to this list too.
// An unknown word gives nullopt, which load() treats as a broken file rather than as a default.
std::optional<NotificationAuthorization> authorizationFrom(const QString& s) {
    for (auto a : {NotificationAuthorization::notDetermined, NotificationAuthorization::denied,
                   NotificationAuthorization::authorized, NotificationAuthorization::provisional,
                   NotificationAuthorization::ephemeral})
        if (s == QLatin1String(toString(a))) return a;
    return std::nullopt;
}

// Turns a minute count back into calendar fields. Days are rounded down, not towards zero, so that
// the rest stays within 0 to 1439 before 1970 as well: -1 gives day -1 and rest 1439, which is
// 1969-12-31 23:59, and -1440 gives day -1 and rest 0.
LocalDateTime fromMinutes(long long total) {
    long long days = total >= 0 ? total / 1440 : -((-total + 1439) / 1440);
    int rest = int(total - days * 1440);
    const chr::year_month_day ymd{chr::sys_days{chr::days{days}}};
    return {int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())), rest / 60, rest % 60};
}

}  // namespace

std::string LocalDateTime::iso() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", year, month, day, hour, minute);
    return buf;
}

// Reads the form that iso() writes and gives nullopt for anything that is not a real date and
// time, such as 30 February or hour 24.
std::optional<LocalDateTime> LocalDateTime::parse(const std::string& text) {
    LocalDateTime t;
    char tail = 0;
    // The extra %c catches trailing text: "2027-03-07T18:00" fills five fields and passes, while
    // "2027-03-07T18:00:30" also fills the tail, counts six and is refused.
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &tail) != 5)
        return std::nullopt;
    const chr::year_month_day ymd{chr::year{t.year}, chr::month{unsigned(t.month)}, chr::day{unsigned(t.day)}};
    if (!ymd.ok() || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59) return std::nullopt;
    return t;
}

// The offset is added before the floor, so the result is the local minute already begun: 18:00:59
// local counts as 18:00, and a request for 18:00 is due during that whole minute.
LocalDateTime LocalDateTime::now(const palomir::trainer::Clock& clock) {
    const auto at = clock.now();
    const auto local = chr::floor<chr::minutes>(at + clock.utcOffset(at));
    return fromMinutes(local.time_since_epoch().count());
}

// Counts every day as 1440 minutes, whatever the clocks do on it: 1970-01-02 01:30 gives 1440 + 60
// + 30 = 1530. The fields must form a valid date; parse() and fromMinutes() see to that for the
// values they return.
long long LocalDateTime::epochMinutes() const {
    const chr::sys_days d{chr::year{year} / chr::month{unsigned(month)} / chr::day{unsigned(day)}};
    return (long long)d.time_since_epoch().count() * 1440 + hour * 60 + minute;
}

// A day is a flat 1440 minutes here, so 18:00 stays 18:00 even across a daylight-saving change.
LocalDateTime LocalDateTime::plusDays(int days) const { return fromMinutes(epochMinutes() + 1440LL * days); }
LocalDateTime LocalDateTime::plusMinutes(int minutes) const { return fromMinutes(epochMinutes() + minutes); }

// ---------------------------------------------------------------- store

PendingNotificationStore::PendingNotificationStore(QString path) : path_(std::move(path)) {}

// Starts from an empty state, so a second load never mixes with what was in memory. This also
// means that a missing file wipes pending and authorization while still returning true; callers
// that want to keep their memory state check that the file exists first.
bool PendingNotificationStore::load(QString* error) {
    pending.clear();
    authorization = NotificationAuthorization::notDetermined;
    broken_ = false;
    QFile f(path_);
    if (!f.exists()) return true;
    auto fail = [&](const QString& why) {
        broken_ = true;
        pending.clear();
        authorization = NotificationAuthorization::notDetermined;
        if (error) *error = path_ + QStringLiteral(": ") + why;
        return false;
    };
    if (!f.open(QIODevice::ReadOnly)) return fail(f.errorString());
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError) return fail(pe.errorString());
    if (!doc.isObject()) return fail(QStringLiteral("not a JSON object"));
    const QJsonObject root = doc.object();
    if (root.value("v").toInt(-1) != 1) return fail(QStringLiteral("unknown version"));
    const auto auth = authorizationFrom(root.value("authorization").toString());
    if (!auth) return fail(QStringLiteral("unknown authorization"));
    if (!root.value("pending").isArray()) return fail(QStringLiteral("\"pending\" is not a list"));
    // Requests are gathered on the side and moved into pending after the last one has passed. One
    // malformed entry therefore rejects the whole file instead of leaving half a list that a later
    // save would make permanent.
    std::vector<NotificationRequest> list;
    for (const QJsonValue& v : root.value("pending").toArray()) {
        const QJsonObject o = v.toObject();
        const auto fire = LocalDateTime::parse(o.value("fire").toString().toStdString());
        if (!v.isObject() || !o.value("id").isString() || !o.value("title").isString() || !o.value("body").isString() ||
            !fire)
            return fail(QStringLiteral("malformed request"));
        // "sound" is the one field that may be absent; it then counts as true.
        list.push_back({o.value("id").toString().toStdString(), o.value("title").toString().toStdString(),
                        o.value("body").toString().toStdString(), o.value("sound").toBool(true), *fire});
    }
    pending = std::move(list);
    authorization = *auth;
    return true;
}

bool PendingNotificationStore::save(QString* error) {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    if (broken_) {
        // Keep what we could not read for a person to look at.
        const QString aside = path_ + QStringLiteral(".broken");
        // QFile::rename does not overwrite, so an older .broken file has to go first. Just the
        // latest unreadable file is kept.
        QFile::remove(aside);
        QFile::rename(path_, aside);
        broken_ = false;
    }
    QJsonArray list;
    for (const auto& r : pending) {
        list.append(QJsonObject{{"id", QString::fromStdString(r.identifier)},
                                {"title", QString::fromStdString(r.title)},
                                {"body", QString::fromStdString(r.body)},
                                {"sound", r.sound},
                                {"fire", QString::fromStdString(r.fire.iso())}});
    }
    const QJsonObject root{{"v", 1}, {"authorization", QString::fromLatin1(toString(authorization))}, {"pending", list}};
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    f.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    // QSaveFile writes to a temporary file until commit() puts it in place of the old one. A
    // failed write shows up here too, since commit() then refuses and the previous file stays.
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- base

int NotificationCenter::replacePending(const std::vector<std::string>& remove,
                                       const std::vector<NotificationRequest>& add) {
    removePendingRequests(remove);
    int kept = 0;
    // The this-> is needed because the parameter `add` hides the method of the same name.
    for (const auto& r : add) kept += this->add(r) ? 1 : 0;
    return kept;
}

// ---------------------------------------------------------------- centre

QString DesktopNotificationCenter::defaultFolder() {
    return QString::fromStdString(palomir::trainer::data::DriverFactory{}.folder());
}

DesktopNotificationCenter::DesktopNotificationCenter(QString folder, std::shared_ptr<const palomir::trainer::Clock> clock,
                                                     Poster poster, Availability availability, TimerProbe timers,
                                                     QObject* parent)
    : QObject(parent),
      clock_(std::move(clock)),
      poster_(std::move(poster)),
      available_(std::move(availability)),
      probe_(std::move(timers)),
      store_((folder.isEmpty() ? defaultFolder() : folder) + QLatin1Char('/') + QLatin1String(kFileName)) {
    QString error;
    if (!store_.load(&error)) logFailure("Notifications", "load", error.toStdString());
    timer_.setInterval(kCheckMs);
    connect(&timer_, &QTimer::timeout, this, [this] { deliverDue(); });
}

DesktopNotificationCenter::~DesktopNotificationCenter() = default;

// `change` works on store_ and returns whether it altered anything; on false nothing is written
// and edit() still reports success. The file lock is held until edit() returns, so slow work such
// as posting a notification belongs after the call, not inside `change`.
template <class F>
bool DesktopNotificationCenter::edit(F change) {
    QLockFile lock(store_.lockPath());
    lock.setStaleLockTime(10000);
    // The lock file lives in the data folder, so that folder must exist before tryLock() can
    // create it.
    QDir().mkpath(QFileInfo(store_.path()).absolutePath());
    if (!lock.tryLock(2000)) logFailure("Notifications", "lock", store_.lockPath().toStdString());
    QString error;
    // The notify entry takes out what it has shown; start from the file.
    if (QFile::exists(store_.path()) && !store_.load(&error)) logFailure("Notifications", "load", error.toStdString());
    // Taken after the reload, so a failed save puts memory back to what the file held and not to
    // an older state.
    const auto before = store_.pending;
    const auto authBefore = store_.authorization;
    if (!change()) return true;
    if (persist()) return true;
    store_.pending = before;
    store_.authorization = authBefore;
    return false;
}

// The file decides whether a change counts as kept. Trouble with the timer units is logged but
// does not turn the result to false, and edit() then does not roll back. Units are synced after
// the save because they are built from the list that was just stored.
bool DesktopNotificationCenter::persist() {
    QString error;
    if (!store_.save(&error)) {
        logFailure("Notifications", "save", error.toStdString());
        return false;
    }
    if (timers_ && !timers_->sync(store_.pending, &error)) logFailure("ReminderTimers", "write", error.toStdString());
    return true;
}

// Stores the answer in serviceFound_ before running `then`, so that `then` can call the
// synchronous methods and get the fresh result. Without an availability function the answer is no,
// and `then` runs before this returns.
void DesktopNotificationCenter::checkAvailability(std::function<void()> then) {
    if (!available_) {
        serviceFound_ = false;
        then();
        return;
    }
    // The answer may come after the centre is gone. In that case `then` is not run at all, which
    // is what lets the callers below capture a bare `this`.
    QPointer<DesktopNotificationCenter> self(this);
    available_(this, [self, then](bool found) {
        if (!self) return;
        self->serviceFound_ = found;
        then();
    });
}

bool DesktopNotificationCenter::requestAuthorization() {
    // The desktop asks nobody: a reachable notification service is the grant.
    const bool ok = serviceFound_.value_or(false);
    // No finished check counts as no service here, so calling this before any check stores
    // "denied". requestAuthorizationAsync() checks first. The file is touched just when the
    // decision differs from the one in memory.
    const auto next = ok ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
    if (store_.authorization != next)
        edit([&] {
            store_.authorization = next;
            return true;
        });
    return ok;
}

// A missing service hides a stored grant but does not erase it: once a later check finds the
// service, the status is authorized again without a new request.
NotificationAuthorization DesktopNotificationCenter::authorizationStatus() {
    // Not known yet counts as there: a check is under way and will correct it.
    if (store_.authorization == NotificationAuthorization::authorized && !serviceFound_.value_or(true))
        return NotificationAuthorization::denied;
    return store_.authorization;
}

void DesktopNotificationCenter::requestAuthorizationAsync(std::function<void(bool)> done) {
    checkAvailability([this, done] { done(requestAuthorization()); });
}

void DesktopNotificationCenter::authorizationStatusAsync(std::function<void(NotificationAuthorization)> done) {
    checkAvailability([this, done] { done(authorizationStatus()); });
}

// Reads the file so that requests the notify entry has taken out are no longer listed. No lock is
// taken: save() swaps the file in whole, so a reader gets the old list or the new one. An
// unreadable file gives an empty list.
std::vector<NotificationRequest> DesktopNotificationCenter::pendingRequests() {
    if (QFile::exists(store_.path())) store_.load();
    return store_.pending;
}

void DesktopNotificationCenter::removePendingRequests(const std::vector<std::string>& identifiers) {
    replacePending(identifiers, {});
}

bool DesktopNotificationCenter::add(const NotificationRequest& request) { return replacePending({}, {request}) == 1; }

// Does the removals and additions inside one edit(), hence one write and one unit sync for the
// whole batch. It is all or nothing: the result is the size of `add`, or 0 when the save failed.
// With a and b pending, removing a and adding a new b and c leaves the new b and c and returns 2.
int DesktopNotificationCenter::replacePending(const std::vector<std::string>& remove,
                                              const std::vector<NotificationRequest>& add) {
    auto listed = [](const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    const bool ok = edit([&] {
        const auto before = store_.pending.size();
        std::erase_if(store_.pending, [&](const NotificationRequest& r) { return listed(remove, r.identifier); });
        for (const auto& request : add) {
            // Identifiers stay unique: an added request pushes out the pending one with the same
            // id, and when `add` repeats an id the last one stays.
            std::erase_if(store_.pending, [&](const NotificationRequest& r) { return r.identifier == request.identifier; });
            store_.pending.push_back(request);
        }
        // Removing ids that are not pending leaves the size as it was, so the file is not
        // rewritten.
        return !add.empty() || store_.pending.size() != before;
    });
    return ok ? int(add.size()) : 0;
}

// Due requests leave the file first and are posted after edit() has released the lock, because the
// D-Bus poster can block for up to kDBusTimeoutMs per request. A request that the poster refuses
// is logged and not put back.
int DesktopNotificationCenter::deliverDue() {
    const LocalDateTime now = LocalDateTime::now(*clock_);
    std::vector<NotificationRequest> due;
    edit([&] {
        std::vector<NotificationRequest> keep;
        // LocalDateTime compares its fields in declaration order, year down to minute, which is
        // time order.
        for (auto& r : store_.pending) (r.fire <= now ? due : keep).push_back(r);
        store_.pending = std::move(keep);
        return !due.empty();
    });
    int shown = 0;
    for (const auto& r : due) {
        // Exactly the limit is still shown: a reminder for 18:00 appears at 19:00, 60 minutes
        // late, and is dropped from 19:01 on.
        if (now.epochMinutes() - r.fire.epochMinutes() > kLateLimitMinutes) continue;
        if (poster_ && poster_(r)) ++shown;
        else logFailure("Notifications", "show", r.identifier);
    }
    return shown;
}

// The availability check is started just to fill serviceFound_ for later status questions. Without
// a timer probe the in-app timer starts at once; otherwise nothing is delivered until the probe
// answers. deliverDue() is called directly before the timer starts, as the first tick comes only
// after kCheckMs.
void DesktopNotificationCenter::start() {
    checkAvailability([] {});
    if (!probe_) {
        deliverDue();
        timer_.start();
        return;
    }
    QPointer<DesktopNotificationCenter> self(this);
    probe_(this, [self](std::shared_ptr<SystemdReminderTimers> timers) {
        if (!self) return;
        // Set before the edit below, since persist() syncs units only when timers_ is there, and
        // firesWhileClosed() reads it too.
        self->timers_ = std::move(timers);
        if (self->timers_) {
            // What went stale while no one delivered it (it never had a unit)
            // is dropped, as the in-app timer would; units for the rest, and
            // none left for what is gone.
            const QStringList installed = self->timers_->installed();
            const long long now = LocalDateTime::now(*self->clock_).epochMinutes();
            // A late request that has a unit is kept and left to that unit; only one that is both
            // too late and without a unit goes.
            self->edit([&] {
                return std::erase_if(self->store_.pending, [&](const NotificationRequest& r) {
                           return now - r.fire.epochMinutes() > kLateLimitMinutes &&
                                  !installed.contains(SystemdReminderTimers::unitBase(r.identifier));
                       }) > 0;
            });
            QString error;
            // edit() skips persist(), and with it the sync, when nothing was stale, so the units
            // are synced here in either case.
            if (!self->timers_->sync(self->pendingRequests(), &error))
                logFailure("ReminderTimers", "write", error.toStdString());
            // Units now do the showing. An in-app timer left running from an earlier start() would
            // take due requests out of the file as well.
            self->timer_.stop();
        } else {
            self->deliverDue();
            self->timer_.start();
        }
        emit self->deliveryChanged();
        if (self->onDeliveryChanged) self->onDeliveryChanged();
    });
}

// Ends the in-app checks only; systemd units that are already installed stay.
void DesktopNotificationCenter::stop() { timer_.stop(); }

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
}  // namespace

// Shows a request with a blocking Notify call. Success means that the service replied in time; an
// error reply or a timeout gives false.
DesktopNotificationCenter::Poster DesktopNotificationCenter::dbusPoster() {
    return [](const NotificationRequest& r) {
        // The service name is passed twice because the interface carries the same name.
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        QVariantMap hints;
        if (r.sound) hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("palomir.trainer.Brevanto"));
        // The integer types are spelled out since D-Bus matches the call by its signature. An id
        // of 0 asks for a new notification instead of replacing one, and -1 leaves the display
        // time to the server.
        call << QStringLiteral("Brevanto") << quint32(0) << QString() << QString::fromStdString(r.title)
             << QString::fromStdString(r.body) << QStringList() << hints << qint32(-1);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kDBusTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage;
    };
}

// Asks the bus two questions at once and answers a single time, when both replies are in; one yes
// is enough. The watchers belong to `context`, so if that is destroyed first the answer never
// comes.
DesktopNotificationCenter::Availability DesktopNotificationCenter::dbusAvailable() {
    return [](QObject* context, std::function<void(bool)> answer) {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            // Even this early no is sent through the event loop, so the caller does not get its
            // callback while it is still inside the call.
            QTimer::singleShot(0, context, [answer] { answer(false); });
            return;
        }
        auto ask = [&](const char* method, const QVariantList& args) {
            QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                               "org.freedesktop.DBus", QString::fromLatin1(method));
            call.setArguments(args);
            return bus.asyncCall(call, kDBusTimeoutMs);
        };
        // Running now, or started by the bus on the first Notify.
        auto* owner = new QDBusPendingCallWatcher(ask("NameHasOwner", {QString::fromLatin1(kService)}), context);
        auto* activatable = new QDBusPendingCallWatcher(ask("ListActivatableNames", {}), context);
        // Shared because the replies arrive after this function has returned. An error reply
        // counts down as well; otherwise one failed question would hold back the answer for good.
        auto pending = std::make_shared<int>(2);
        auto found = std::make_shared<bool>(false);
        auto finish = [pending, found, answer] {
            if (--*pending == 0) answer(*found);
        };
        QObject::connect(owner, &QDBusPendingCallWatcher::finished, context, [owner, found, finish] {
            QDBusPendingReply<bool> r = *owner;
            if (!r.isError() && r.value()) *found = true;
            owner->deleteLater();
            finish();
        });
        QObject::connect(activatable, &QDBusPendingCallWatcher::finished, context, [activatable, found, finish] {
            QDBusPendingReply<QStringList> r = *activatable;
            if (!r.isError() && r.value().contains(QString::fromLatin1(kService))) *found = true;
            activatable->deleteLater();
            finish();
        });
    };
}

// Answers with a timer object when a user manager runs and with null when not, which makes start()
// fall back to the in-app timer.
DesktopNotificationCenter::TimerProbe DesktopNotificationCenter::systemdTimers() {
    return [](QObject* context, std::function<void(std::shared_ptr<SystemdReminderTimers>)> answer) {
        auto* centre = qobject_cast<DesktopNotificationCenter*>(context);
        // The timers are given this centre's own file path, so a centre with a custom folder does
        // not end up with units for the default one. The cast yields null if the context is some
        // other object.
        const QString store = centre ? centre->store().path() : QString();
        DBusUserUnitManager::probe(context, kDBusTimeoutMs, [answer, store](bool running) {
            if (!running) return answer(nullptr);
            answer(std::make_shared<SystemdReminderTimers>(SystemdReminderTimers::defaultUnitFolder(),
                                                           QCoreApplication::applicationFilePath(), store,
                                                           std::make_shared<DBusUserUnitManager>()));
        });
    };
}

}  // namespace brevanto::app
