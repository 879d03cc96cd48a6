#pragma once
// Pending reminders as per-user systemd units: each request becomes a
// persistent one-shot timer (a missed one fires after the next login) and a
// service that runs the app's notify entry, which shows it over D-Bus.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/platform/NotificationCenter.h"

namespace brevanto::app {

// The per-user service manager, told after unit files changed.
class UserUnitManager {
public:
    virtual ~UserUnitManager() = default;
    // Reloads the unit files, then stops `stop` and starts `start`. Does not
    // wait for the manager; failures are logged.
    virtual void apply(const QStringList& start, const QStringList& stop) = 0;
};

// org.freedesktop.systemd1 on the session bus, asynchronous calls only.
class DBusUserUnitManager : public UserUnitManager {
public:
    void apply(const QStringList& start, const QStringList& stop) override;
    // Whether a user manager owns its name on the session bus; `answer`
    // runs on `context`'s thread, false after `timeoutMs`.
    static void probe(QObject* context, int timeoutMs, std::function<void(bool)> answer);
};

class SystemdReminderTimers {
public:
    static constexpr const char* kUnitPrefix = "brevanto-reminder-";

    // `unitFolder`: where user units live; `program`: the app's binary;
    // `storePath`: the file of pending requests the entry reads.
    SystemdReminderTimers(QString unitFolder, QString program, QString storePath,
                          std::shared_ptr<UserUnitManager> manager);

    // $XDG_CONFIG_HOME/systemd/user
    static QString defaultUnitFolder();
    // "brevanto-reminder-" and the identifier with every byte outside
    // [A-Za-z0-9.-] written as "_" and two hex digits.
    static QString unitBase(const std::string& identifier);
    // A command-line word quoted for ExecStart.
    static QString quoteArgument(const QString& word);

    QString timerText(const NotificationRequest& request) const;
    QString serviceText(const NotificationRequest& request) const;

    // Makes our units match `pending`: writes what is new or changed,
    // removes the rest, then tells the manager once.
    bool sync(const std::vector<NotificationRequest>& pending, QString* error = nullptr);
    // Base names of our timers in the folder, sorted.
    QStringList installed() const;
    const QString& folder() const { return folder_; }

private:
    QString folder_;
    QString program_;
    QString store_;
    std::shared_ptr<UserUnitManager> manager_;
};

}  // namespace brevanto::app
