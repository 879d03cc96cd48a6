#pragma once
// Browser sign-in on the desktop: the browser is opened through the
// desktop, the desktop hands "zentavo://auth-callback…" addresses to the
// app (desktop entry with x-scheme-handler/zentavo), and a second start of
// the app passes them to the running one over a local socket.
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

namespace palomir::trainer::data::auth {
class AuthRepository;
}

namespace brevanto::app {

// Only our own callback: scheme "zentavo", host "auth-callback", no path,
// user, or port, and of sane length. Anything else is not acted on.
bool isAuthCallbackAddress(const QString& address);
// The arguments after the program name that are callback addresses.
QStringList authCallbacksIn(const QStringList& arguments);

// Opens an address the backend gave (identity linking) in the browser, from
// any thread. Throws std::invalid_argument for one that is not https (or
// http to a loopback host), so nothing else is handed to the desktop.
void openBackendLinkInBrowser(const std::string& url);

// One running instance per user and data folder. The socket lives in
// $XDG_RUNTIME_DIR (or the temp folder), is reachable by its owner only, and
// the peer's user id is checked on every connection.
// A plain AF_UNIX stream socket (the same path, bytes and owner-only access
// a running older instance uses), watched by a QSocketNotifier.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultName();
    // Hands `callbacks` to the instance listening at `name`; true when one
    // took them (an empty list asks it to come to the front).
    static bool forward(const QString& name, const QStringList& callbacks, int timeoutMs = 2000);
    // Starts listening; a socket left by a dead instance is replaced. False
    // when another instance answers or the socket cannot be made.
    bool listen();
    QString name() const { return name_; }

signals:
    void callbackReceived(const QString& address);
    void activationRequested();

private:
    void accept();
    void close();
    QString name_;
    std::string path_;
    int listener_ = -1;
    QPointer<QObject> notifier_;
};

// Receives the callbacks of this and later starts and completes the sign-in
// with them; a refused or failed callback leaves one log line and changes
// nothing. `window` is brought to the front on every hand-over.
class AuthCallbackReceiver : public QObject {
    Q_OBJECT
public:
    using Repository = std::function<std::shared_ptr<palomir::trainer::data::auth::AuthRepository>()>;
    AuthCallbackReceiver(QWidget* window, Repository repository, QString name = SingleInstance::defaultName());

    bool listen() { return instance_.listen(); }
    void take(const QString& address);
    // Completed sign-ins, for tests and the log: (ok, message).
    std::function<void(bool, const std::string&)> onCompleted;

private:
    QPointer<QWidget> window_;
    Repository repository_;
    SingleInstance instance_;
};

}  // namespace brevanto::app
