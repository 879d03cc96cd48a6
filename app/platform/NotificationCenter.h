#pragma once
// Local notifications on the Linux desktop: pending requests are kept in a
// file of our own in the data folder. Where a per-user systemd manager runs,
// each one becomes a persistent timer unit that starts the app's own notify
// entry, so it fires with the app closed; elsewhere the app shows them over
// org.freedesktop.Notifications while it runs.
#include <QObject>
#include <QString>
#include <QTimer>

#include <compare>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/util/Clock.h"

namespace brevanto::app {

enum class NotificationAuthorization { notDetermined, denied, authorized, provisional, ephemeral };
const char* toString(NotificationAuthorization a);

// A wall-clock time of the local calendar, to the minute.
struct LocalDateTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0;

    auto operator<=>(const LocalDateTime&) const = default;
    bool operator==(const LocalDateTime&) const = default;
    // "2027-03-07T18:00"
    std::string iso() const;
    static std::optional<LocalDateTime> parse(const std::string& text);

    // Local time now, after the clock's offset.
    static LocalDateTime now(const palomir::trainer::Clock& clock);
    // This time `days` calendar days later (or earlier), same wall-clock time.
    LocalDateTime plusDays(int days) const;
    LocalDateTime plusMinutes(int minutes) const;
    // Minutes since 1970-01-01 00:00 of the same calendar (wall-clock arithmetic).
    long long epochMinutes() const;
};

// One pending request: a one-shot trigger on year, month, day, hour and minute.
struct NotificationRequest {
    std::string identifier;
    std::string title;
    std::string body;
    bool sound = true;
    LocalDateTime fire;

    bool operator==(const NotificationRequest&) const = default;
};

// The notification centre the study reminders talk to.
class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;
    // Asks for alerts and sounds; true when allowed.
    virtual bool requestAuthorization() = 0;
    virtual NotificationAuthorization authorizationStatus() = 0;
    virtual std::vector<NotificationRequest> pendingRequests() = 0;
    // One call for the whole list; unknown identifiers are ignored.
    virtual void removePendingRequests(const std::vector<std::string>& identifiers) = 0;
    // A request with the identifier of a pending one replaces it. False when
    // the request could not be kept.
    virtual bool add(const NotificationRequest& request) = 0;
    // Takes `remove` out and puts `add` in as one change; how many of `add`
    // were kept. The default goes one by one.
    virtual int replacePending(const std::vector<std::string>& remove, const std::vector<NotificationRequest>& add);

    // The same questions for the GUI thread: `done` runs later on the
    // caller's thread, or at once where the answer is at hand (the default).
    virtual void requestAuthorizationAsync(std::function<void(bool)> done) { done(requestAuthorization()); }
    virtual void authorizationStatusAsync(std::function<void(NotificationAuthorization)> done) {
        done(authorizationStatus());
    }
    // False when reminders show only while the app runs.
    virtual bool firesWhileClosed() const { return true; }
    // Told when firesWhileClosed() may have changed.
    std::function<void()> onDeliveryChanged;
};

// The file of pending requests and the authorization decision. Every change
// is written to a temporary file that then replaces the old one, so a kill
// mid-write leaves the previous file whole.
class PendingNotificationStore {
public:
    explicit PendingNotificationStore(QString path);

    const QString& path() const { return path_; }
    // Reads the file; a missing file is empty. A broken file is reported in
    // `error`, left on disk and set aside at the next save.
    bool load(QString* error = nullptr);
    bool save(QString* error = nullptr);
    // The lock that the app and its notify entry take around a read-change-write.
    QString lockPath() const { return path_ + QStringLiteral(".lock"); }

    std::vector<NotificationRequest> pending;
    NotificationAuthorization authorization = NotificationAuthorization::notDetermined;

private:
    QString path_;
    bool broken_ = false;
};

class SystemdReminderTimers;

// The desktop's notification centre: persisted pending requests, fired by
// systemd timer units when a user manager runs, else by a timer of the app.
class DesktopNotificationCenter : public QObject, public NotificationCenter {
    Q_OBJECT
public:
    // Shows one notification; false when the desktop refused it.
    using Poster = std::function<bool(const NotificationRequest&)>;
    // Asks whether the desktop has a notification service; answers through
    // the callback, on the GUI thread, never blocking it.
    using Availability = std::function<void(QObject* context, std::function<void(bool)> answer)>;
    // Asks whether a per-user systemd manager runs; the same rules.
    using TimerProbe = std::function<void(QObject* context, std::function<void(std::shared_ptr<SystemdReminderTimers>)>)>;

    static constexpr int kCheckMs = 15000;
    // A reminder found more than this late by the in-app timer (the app was
    // not running) is dropped rather than shown hours after its time.
    static constexpr int kLateLimitMinutes = 60;
    static constexpr int kDBusTimeoutMs = 2000;
    static constexpr const char* kFileName = "notifications.json";

    // `folder`: the data folder; empty means the app's own.
    explicit DesktopNotificationCenter(QString folder = {},
                                       std::shared_ptr<const palomir::trainer::Clock> clock = palomir::trainer::Clock::system(),
                                       Poster poster = dbusPoster(), Availability availability = dbusAvailable(),
                                       TimerProbe timers = systemdTimers(), QObject* parent = nullptr);
    ~DesktopNotificationCenter() override;

    // Answers from what the last availability check found; never calls out.
    bool requestAuthorization() override;
    NotificationAuthorization authorizationStatus() override;
    std::vector<NotificationRequest> pendingRequests() override;
    void removePendingRequests(const std::vector<std::string>& identifiers) override;
    bool add(const NotificationRequest& request) override;
    int replacePending(const std::vector<std::string>& remove, const std::vector<NotificationRequest>& add) override;
    // Check the service again, then answer.
    void requestAuthorizationAsync(std::function<void(bool)> done) override;
    void authorizationStatusAsync(std::function<void(NotificationAuthorization)> done) override;
    bool firesWhileClosed() const override { return timers_ != nullptr; }

    // Shows what is due now and drops it from the pending list; the in-app
    // timer calls it. Returns the number shown.
    int deliverDue();
    // Finds out how reminders fire (systemd timers or the in-app timer) and
    // starts that.
    void start();
    void stop();
    const PendingNotificationStore& store() const { return store_; }
    SystemdReminderTimers* timers() const { return timers_.get(); }

    static Poster dbusPoster();
    static Availability dbusAvailable();
    static TimerProbe systemdTimers();
    static QString defaultFolder();

signals:
    void deliveryChanged();

private:
    // Reads the file again (the notify entry may have changed it), runs
    // `change` and writes once; false when nothing could be kept.
    template <class F>
    bool edit(F change);
    bool persist();
    void checkAvailability(std::function<void()> then);

    std::shared_ptr<const palomir::trainer::Clock> clock_;
    Poster poster_;
    Availability available_;
    TimerProbe probe_;
    std::shared_ptr<SystemdReminderTimers> timers_;
    std::optional<bool> serviceFound_;
    PendingNotificationStore store_;
    QTimer timer_;
};

}  // namespace brevanto::app
