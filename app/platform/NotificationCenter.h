#pragma once
// Local notifications on the Linux desktop: pending requests are kept in a
// file of our own in the data folder and shown through
// org.freedesktop.Notifications when they fall due while the app runs.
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

    std::vector<NotificationRequest> pending;
    NotificationAuthorization authorization = NotificationAuthorization::notDetermined;

private:
    QString path_;
    bool broken_ = false;
};

// The desktop's notification centre: persisted pending requests, delivered
// over D-Bus while the app runs.
class DesktopNotificationCenter : public QObject, public NotificationCenter {
    Q_OBJECT
public:
    // Shows one notification; false when the desktop refused it.
    using Poster = std::function<bool(const NotificationRequest&)>;
    // Whether the desktop has a notification service.
    using Availability = std::function<bool()>;

    static constexpr int kCheckMs = 15000;
    // A reminder found more than this late (the app was not running) is
    // dropped rather than shown hours after its time.
    static constexpr int kLateLimitMinutes = 60;
    static constexpr const char* kFileName = "notifications.json";

    // `folder`: the data folder; empty means the app's own.
    explicit DesktopNotificationCenter(QString folder = {},
                                       std::shared_ptr<const palomir::trainer::Clock> clock = palomir::trainer::Clock::system(),
                                       Poster poster = dbusPoster(), Availability availability = dbusAvailable(),
                                       QObject* parent = nullptr);

    bool requestAuthorization() override;
    NotificationAuthorization authorizationStatus() override;
    std::vector<NotificationRequest> pendingRequests() override;
    void removePendingRequests(const std::vector<std::string>& identifiers) override;
    bool add(const NotificationRequest& request) override;

    // Shows what is due now and drops it from the pending list; the timer
    // calls it. Returns the number shown.
    int deliverDue();
    void start();
    void stop();
    const PendingNotificationStore& store() const { return store_; }

    static Poster dbusPoster();
    static Availability dbusAvailable();
    static QString defaultFolder();

private:
    bool persist();

    std::shared_ptr<const palomir::trainer::Clock> clock_;
    Poster poster_;
    Availability available_;
    PendingNotificationStore store_;
    QTimer timer_;
};

}  // namespace brevanto::app
