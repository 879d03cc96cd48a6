/*
 * Keeps the desktop's animation setting and answers from memory. The first question asked with an
 * application present subscribes to changes and sends one asynchronous read; both results pass
 * through take(), which stores the value and tells the notifier. An override hides the stored
 * value but does not stop it from being updated.
 */
#include "app/design/ReduceMotion.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace brevanto::app {
namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.gnome.desktop.interface";
constexpr const char* kKey = "enable-animations";

std::optional<bool>& overrideValue() {
    static std::optional<bool> v;
    return v;
}

// False until an answer arrives, so motion starts out on.
bool& desktopValue() {
    static bool v = false;
    return v;
}

// The portal wraps the value in one variant more than it says.
QVariant unwrap(QVariant v) {
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

void take(const QVariant& value) {
    const QVariant v = unwrap(value);
    // A value of another type is ignored and the last known one stays.
    if (v.typeId() != QMetaType::Bool) return;
    // The setting says whether animations are on, so its meaning is reversed here.
    const bool reduce = !v.toBool();
    if (reduce == desktopValue()) return;
    desktopValue() = reduce;
    if (!overrideValue()) emit ReduceMotion::notifier()->changed(reduce);
}

void ask() {
    auto* notifier = ReduceMotion::notifier();
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // Subscribed before the read goes out, so a change in between is not lost. The slot is found
    // by its text signature and must keep it.
    bus.connect(kPortal, kPortalPath, kSettings, QStringLiteral("SettingChanged"), notifier,
                SLOT(portalChanged(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kSettings, QStringLiteral("Read"));
    call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ReduceMotion::kTimeoutMs), notifier);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, notifier, [watcher] {
        const QDBusMessage reply = watcher->reply();
        // An error reply, the time-out included, changes nothing.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) take(reply.arguments().first());
        watcher->deleteLater();
    });
}

}  // namespace

void ReduceMotionNotifier::portalChanged(const QDBusMessage& m) {
    const auto args = m.arguments();
    // The signal carries namespace, key and value, and also reports other settings, which are
    // dropped here.
    if (args.size() >= 3 && args[0].toString() == QLatin1String(kNamespace) && args[1].toString() == QLatin1String(kKey))
        take(args[2]);
}

ReduceMotionNotifier* ReduceMotion::notifier() {
    static ReduceMotionNotifier* n = [] {
        auto* made = new ReduceMotionNotifier(QCoreApplication::instance());
        return made;
    }();
    return n;
}

bool ReduceMotion::enabled() {
    if (overrideValue()) return *overrideValue();
    static bool asked = false;
    // Without an application the question stays unsent and a later call tries again.
    if (!asked && QCoreApplication::instance()) {
        asked = true;
        ask();
    }
    return desktopValue();
}

void ReduceMotion::setOverride(std::optional<bool> value) { overrideValue() = value; }

}  // namespace brevanto::app
