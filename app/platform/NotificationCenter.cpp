#include "app/platform/NotificationCenter.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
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
#include "core/data/DriverFactory.h"

namespace brevanto::app {

namespace chr = std::chrono;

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

std::optional<NotificationAuthorization> authorizationFrom(const QString& s) {
    for (auto a : {NotificationAuthorization::notDetermined, NotificationAuthorization::denied,
                   NotificationAuthorization::authorized, NotificationAuthorization::provisional,
                   NotificationAuthorization::ephemeral})
        if (s == QLatin1String(toString(a))) return a;
    return std::nullopt;
}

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

std::optional<LocalDateTime> LocalDateTime::parse(const std::string& text) {
    LocalDateTime t;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d%c", &t.year, &t.month, &t.day, &t.hour, &t.minute, &tail) != 5)
        return std::nullopt;
    const chr::year_month_day ymd{chr::year{t.year}, chr::month{unsigned(t.month)}, chr::day{unsigned(t.day)}};
    if (!ymd.ok() || t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59) return std::nullopt;
    return t;
}

LocalDateTime LocalDateTime::now(const palomir::trainer::Clock& clock) {
    const auto at = clock.now();
    const auto local = chr::floor<chr::minutes>(at + clock.utcOffset(at));
    return fromMinutes(local.time_since_epoch().count());
}

long long LocalDateTime::epochMinutes() const {
    const chr::sys_days d{chr::year{year} / chr::month{unsigned(month)} / chr::day{unsigned(day)}};
    return (long long)d.time_since_epoch().count() * 1440 + hour * 60 + minute;
}

LocalDateTime LocalDateTime::plusDays(int days) const { return fromMinutes(epochMinutes() + 1440LL * days); }
LocalDateTime LocalDateTime::plusMinutes(int minutes) const { return fromMinutes(epochMinutes() + minutes); }

// ---------------------------------------------------------------- store

PendingNotificationStore::PendingNotificationStore(QString path) : path_(std::move(path)) {}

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
    std::vector<NotificationRequest> list;
    for (const QJsonValue& v : root.value("pending").toArray()) {
        const QJsonObject o = v.toObject();
        const auto fire = LocalDateTime::parse(o.value("fire").toString().toStdString());
        if (!v.isObject() || !o.value("id").isString() || !o.value("title").isString() || !o.value("body").isString() ||
            !fire)
            return fail(QStringLiteral("malformed request"));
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
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- centre

QString DesktopNotificationCenter::defaultFolder() {
    return QString::fromStdString(palomir::trainer::data::DriverFactory{}.folder());
}

DesktopNotificationCenter::DesktopNotificationCenter(QString folder, std::shared_ptr<const palomir::trainer::Clock> clock,
                                                     Poster poster, Availability availability, QObject* parent)
    : QObject(parent),
      clock_(std::move(clock)),
      poster_(std::move(poster)),
      available_(std::move(availability)),
      store_((folder.isEmpty() ? defaultFolder() : folder) + QLatin1Char('/') + QLatin1String(kFileName)) {
    QString error;
    if (!store_.load(&error)) logFailure("Notifications", "load", error.toStdString());
    timer_.setInterval(kCheckMs);
    connect(&timer_, &QTimer::timeout, this, [this] { deliverDue(); });
}

bool DesktopNotificationCenter::persist() {
    QString error;
    if (store_.save(&error)) return true;
    logFailure("Notifications", "save", error.toStdString());
    return false;
}

bool DesktopNotificationCenter::requestAuthorization() {
    // The desktop asks nobody: a reachable notification service is the grant.
    const bool ok = available_ && available_();
    const auto next = ok ? NotificationAuthorization::authorized : NotificationAuthorization::denied;
    if (store_.authorization != next) {
        store_.authorization = next;
        persist();
    }
    return ok;
}

NotificationAuthorization DesktopNotificationCenter::authorizationStatus() {
    if (store_.authorization == NotificationAuthorization::authorized && !(available_ && available_()))
        return NotificationAuthorization::denied;
    return store_.authorization;
}

std::vector<NotificationRequest> DesktopNotificationCenter::pendingRequests() { return store_.pending; }

void DesktopNotificationCenter::removePendingRequests(const std::vector<std::string>& identifiers) {
    const auto before = store_.pending.size();
    std::erase_if(store_.pending, [&](const NotificationRequest& r) {
        return std::find(identifiers.begin(), identifiers.end(), r.identifier) != identifiers.end();
    });
    if (store_.pending.size() != before) persist();
}

bool DesktopNotificationCenter::add(const NotificationRequest& request) {
    const auto old = store_.pending;
    std::erase_if(store_.pending, [&](const NotificationRequest& r) { return r.identifier == request.identifier; });
    store_.pending.push_back(request);
    if (persist()) return true;
    store_.pending = old;
    return false;
}

int DesktopNotificationCenter::deliverDue() {
    const LocalDateTime now = LocalDateTime::now(*clock_);
    std::vector<NotificationRequest> due, keep;
    for (auto& r : store_.pending) (r.fire <= now ? due : keep).push_back(r);
    if (due.empty()) return 0;
    int shown = 0;
    for (const auto& r : due) {
        if (now.epochMinutes() - r.fire.epochMinutes() > kLateLimitMinutes) continue;
        if (poster_ && poster_(r)) ++shown;
        else logFailure("Notifications", "show", r.identifier);
    }
    store_.pending = std::move(keep);
    persist();
    return shown;
}

void DesktopNotificationCenter::start() {
    deliverDue();
    timer_.start();
}

void DesktopNotificationCenter::stop() { timer_.stop(); }

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
}  // namespace

DesktopNotificationCenter::Poster DesktopNotificationCenter::dbusPoster() {
    return [](const NotificationRequest& r) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        QVariantMap hints;
        if (r.sound) hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("palomir.trainer.Brevanto"));
        call << QStringLiteral("Brevanto") << quint32(0) << QString() << QString::fromStdString(r.title)
             << QString::fromStdString(r.body) << QStringList() << hints << qint32(-1);
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
        return reply.type() == QDBusMessage::ReplyMessage;
    };
}

DesktopNotificationCenter::Availability DesktopNotificationCenter::dbusAvailable() {
    return [] {
        auto bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.interface()) return false;
        if (bus.interface()->isServiceRegistered(QString::fromLatin1(kService)).value()) return true;
        const QDBusReply<QStringList> names = bus.interface()->call(QStringLiteral("ListActivatableNames"));
        return names.isValid() && names.value().contains(QString::fromLatin1(kService));
    };
}

}  // namespace brevanto::app
