#pragma once

#include <QDBusMessage>
#include <QObject>

#include <optional>

namespace brevanto::app {

// Whether the desktop asks for reduced motion: GNOME's "enable-animations"
// set to false, read over the settings portal. The question goes out once,
// asynchronously; until the answer comes (and when none comes within the
// time-out) motion stays on. Later changes of the setting are followed.
struct ReduceMotion {
    static constexpr int kTimeoutMs = 1000;

    // The answer now; never waits. The first call sends the question.
    static bool enabled();
    // Replaces the desktop's answer (tests, or a setting of our own); nullopt goes back to it.
    static void setOverride(std::optional<bool> value);
    // Tells when the answer changed (widgets that cached it read it again).
    static class ReduceMotionNotifier* notifier();
};

class ReduceMotionNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed(bool reduce);
public slots:
    // The portal's SettingChanged signal.
    void portalChanged(const QDBusMessage& message);
};

}  // namespace brevanto::app
