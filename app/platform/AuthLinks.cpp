#include "app/platform/AuthLinks.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QLocalSocket>
#include <QMetaObject>
#include <QUrl>
#include <QWidget>

#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "app/platform/AppLog.h"
#include "app/platform/BackendAddress.h"
#include "app/platform/GuiDelivery.h"
#include "core/data/DriverFactory.h"
#include "core/data/auth/AuthRepository.h"

namespace brevanto::app {
namespace {

// A callback carries two tokens and a state: far below this.
constexpr int kMaxAddress = 16 * 1024;
constexpr int kMaxMessage = 64 * 1024;

bool peerIsUs(QLocalSocket* socket) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    const int fd = static_cast<int>(socket->socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

}  // namespace

bool isAuthCallbackAddress(const QString& address) {
    if (address.size() > kMaxAddress) return false;
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("zentavo") ||
        url.host() != QLatin1String("auth-callback") || !url.userInfo().isEmpty() || url.port() != -1)
        return false;
    return url.path().isEmpty() || url.path() == QLatin1String("/");
}

QStringList authCallbacksIn(const QStringList& arguments) {
    QStringList out;
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (isAuthCallbackAddress(arguments[i])) out << arguments[i];
    return out;
}

void openBackendLinkInBrowser(const std::string& text) {
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || !isSafeBackendBase(url))
        throw std::invalid_argument("The linking address is not a web address of the backend");
    auto* app = QCoreApplication::instance();
    if (!app) throw std::logic_error("No desktop to open the linking address");
    QMetaObject::invokeMethod(
        app, [url] {
            if (!QDesktopServices::openUrl(url)) logFailure("AuthLinks", "open link", "the desktop opened nothing");
        },
        Qt::QueuedConnection);
}

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() { server_.close(); }

QString SingleInstance::defaultName() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::tempPath();
    // One instance per database: two runs on other data folders do not meet.
    const QByteArray folder = QByteArray::fromStdString(palomir::trainer::data::DriverFactory().folder());
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(12));
    return dir + QStringLiteral("/palomir.trainer.Brevanto-%1-%2.link").arg(::getuid()).arg(tag);
}

bool SingleInstance::forward(const QString& name, const QStringList& callbacks, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message;
    for (const QString& c : callbacks) message += c.toUtf8() + '\n';
    message += '\n';  // end of the hand-over
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    // Taken only once the running instance says so.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    return socket.readLine().trimmed() == "ok";
}

bool SingleInstance::listen() {
    if (server_.isListening()) return true;
    // Asked first: with owner-only access the socket is made aside and moved
    // into place, which would silently take the name from a live instance.
    QLocalSocket probe;
    probe.connectToServer(name_);
    if (probe.waitForConnected(500)) return false;
    // Nobody answers: whatever lies there was left by a run that ended.
    QLocalServer::removeServer(name_);
    if (server_.listen(name_)) return true;
    logFailure("SingleInstance", "listen", server_.errorString().toStdString());
    return false;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsUs(socket)) {
            logFailure("SingleInstance", "accept", "a peer of another user was refused");
            socket->abort();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > kMaxMessage) {
                logFailure("SingleInstance", "read", "hand-over too long");
                socket->abort();
                return;
            }
            const qsizetype end = buffer->indexOf("\n\n");
            if (end < 0 && *buffer != "\n") return;
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            const QList<QByteArray> lines = buffer->left(end < 0 ? 0 : end).split('\n');
            buffer->clear();
            emit activationRequested();
            for (const QByteArray& line : lines) {
                const QString address = QString::fromUtf8(line);
                if (address.isEmpty()) continue;
                if (isAuthCallbackAddress(address)) emit callbackReceived(address);
                else logFailure("SingleInstance", "read", "an address that is no sign-in callback was ignored");
            }
        });
    }
}

AuthCallbackReceiver::AuthCallbackReceiver(QWidget* window, Repository repository, QString name)
    : QObject(nullptr), window_(window), repository_(std::move(repository)), instance_(std::move(name)) {
    connect(&instance_, &SingleInstance::callbackReceived, this, &AuthCallbackReceiver::take);
    connect(&instance_, &SingleInstance::activationRequested, this, [this] {
        if (!window_) return;
        window_->showNormal();
        window_->raise();
        window_->activateWindow();
    });
}

void AuthCallbackReceiver::take(const QString& address) {
    auto done = [this](bool ok, std::string message) {
        // The message may come from the callback itself: one plain line.
        for (char& c : message)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        if (message.size() > 300) message.resize(300);
        if (!ok) logFailure("AuthCallback", "complete sign-in", message);
        if (onCompleted) onCompleted(ok, message);
    };
    if (!isAuthCallbackAddress(address)) return done(false, "not a sign-in callback");
    auto repository = repository_ ? repository_() : nullptr;
    if (!repository) return done(false, "no backend configured");
    // The repository checks the state it handed out and the tokens; the
    // address itself never reaches the log.
    gui::onGui(this, repository->completeOAuth(address.toStdString()),
               [done](const palomir::trainer::async::Outcome<
                      palomir::trainer::domain::AuthResult<palomir::trainer::domain::UserProfile>>& outcome) {
                   if (!outcome.ok()) return done(false, "the sign-in did not finish");
                   const auto& result = outcome.value();
                   if (const auto* failure = std::get_if<palomir::trainer::domain::Failure>(&result))
                       return done(false, failure->message);
                   done(true, "");
               });
}

}  // namespace brevanto::app
