#pragma once
// A session bus of the test's own, with a throwaway home for the services
// started on it. The app's code reaches it as the ordinary session bus:
// each test runs in a process of its own, and the bus address is set before
// anything asks Qt for the session bus.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "tests/app/WaitFor.h"

namespace platformtest {

class PrivateBus {
public:
    // `activation`: whether the bus starts installed services on demand.
    explicit PrivateBus(bool activation = true) {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty() || !home_.isValid()) {
            why_ = "dbus-daemon is not installed";
            return;
        }
        for (const char* sub : {"config", "data", "cache", "runtime"}) QDir(home_.path()).mkpath(sub);
        QFile::setPermissions(home_.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("HOME", home_.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home_.path() + "/config").toUtf8());
        qputenv("XDG_DATA_HOME", (home_.path() + "/data").toUtf8());
        qputenv("XDG_CACHE_HOME", (home_.path() + "/cache").toUtf8());
        qputenv("XDG_RUNTIME_DIR", (home_.path() + "/runtime").toUtf8());
        daemon_.setProgram(daemon);
        QStringList args{"--nofork", "--print-address=1"};
        if (activation) {
            args << "--session";
        } else {
            // The session configuration less its service folders.
            QFile base("/usr/share/dbus-1/session.conf");
            QFile conf(home_.path() + "/bus.conf");
            if (base.open(QIODevice::ReadOnly) && conf.open(QIODevice::WriteOnly)) {
                for (const QByteArray& line : base.readAll().split('\n'))
                    if (!line.contains("servicedir") && !line.contains("<include")) conf.write(line + '\n');
            }
            conf.close();
            args << "--config-file=" + conf.fileName();
        }
        daemon_.setArguments(args);
        daemon_.start();
        if (!daemon_.waitForStarted(30000) ||
            !apptest::waitFor([&] { return daemon_.canReadLine(); })) {
            why_ = "dbus-daemon did not start";
            return;
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
        if (!QDBusConnection::sessionBus().isConnected()) why_ = "the private bus did not answer";
    }
    ~PrivateBus() {
        for (auto& p : services_) {
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished(1000);
        }
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000)) daemon_.kill();
    }

    // Empty when the bus runs; else why not (the test skips with it).
    const QString& unavailable() const { return why_; }
    const QString& address() const { return address_; }
    QString home() const { return home_.path(); }

    // Starts a service on the bus and waits until it owns `name`; false
    // (with the reason in unavailable()) when it does not.
    bool startService(const QString& program, const QStringList& args, const QString& name, int ms = 10000) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            why_ = program + " is not installed";
            return false;
        }
        auto p = std::make_unique<QProcess>();
        p->setProgram(program);
        p->setArguments(args);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start();
        QProcess* raw = p.get();
        services_.push_back(std::move(p));
        const bool up = apptest::waitFor(
            [&] {
                return raw->state() == QProcess::NotRunning ||
                       QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
            },
            ms);
        if (up && raw->state() != QProcess::NotRunning) return true;
        why_ = program + " did not take " + name + " on the bus";
        return false;
    }

private:
    QTemporaryDir home_;
    QProcess daemon_;
    QString address_;
    QString why_;
    std::vector<std::unique_ptr<QProcess>> services_;
};

}  // namespace platformtest

#define SKIP_WITHOUT(bus)                                                                    \
    if (!(bus).unavailable().isEmpty()) GTEST_SKIP() << (bus).unavailable().toStdString()
