/*
 * Brings sign-in callbacks from a newly started process to the instance already running, over a
 * Unix socket named after the user and the data folder. forward() sends one address a line, closes
 * with an empty line and waits for "ok"; accept() reads that through a Link and emits the signals,
 * and AuthCallbackReceiver raises the window and gives the address to the repository. listen() has
 * to find that nobody answers before it removes an old socket file. The socket is served by
 * notifiers on the event loop, whereas forward() blocks its caller up to its timeouts. Addresses
 * are checked again at each stage they pass.
 */
#include "app/platform/AuthLinks.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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
// Limits the hand-over a listener accepts as well as the reply forward() collects.
constexpr int kMaxMessage = 64 * 1024;
constexpr int kBacklog = 50;

// The kernel recorded these credentials when the peer connected, so they do not depend on anything
// the peer sends. A failed query counts as another user.
bool peerIsUs(int fd) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::getuid();
}

// A name without a folder lives in the temp folder, as it always did.
std::string socketPath(const QString& name) {
    const QString full = name.startsWith(QLatin1Char('/')) ? name : QDir::cleanPath(QDir::tempPath()) + u'/' + name;
    return QFile::encodeName(full).toStdString();
}

// The terminating zero must fit too, so with the 108 bytes Linux gives sun_path the longest path
// is 107. errno is set by hand because listen() reports it like a failed system call.
bool fillAddress(sockaddr_un& addr, const std::string& path) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() + 1 > sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Worded as the log always had it.
std::string listenError(int error) {
    const std::string op = "QLocalServer::listen: ";
    switch (error) {
        case EACCES: return op + "Permission denied";
        case ELOOP:
        case ENOENT:
        case ENAMETOOLONG:
        case EROFS:
        case ENOTDIR: return op + "Name error";
        case EADDRINUSE: return op + "Address in use";
        default: return op + "Unknown error " + std::to_string(error);
    }
}

// A signal restarts the wait with the full timeout. A hang-up or error also counts as ready, and
// the read or send that follows then reports it.
bool waitFor(int fd, short events, int timeoutMs) {
    pollfd p{fd, events, 0};
    int r;
    do r = ::poll(&p, 1, timeoutMs);
    while (r < 0 && errno == EINTR);
    return r > 0;
}

// A connected, non-blocking socket to the instance at `path`, or -1.
int connectTo(const std::string& path, int timeoutMs) {
    sockaddr_un addr;
    if (!fillAddress(addr, path)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // A full backlog makes the connect wait, at most this long.
    const timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    // The socket is still blocking here, which is what lets the send timeout limit the connect:
    // 500 ms becomes 0 s and 500000 µs. It turns non-blocking only afterwards, since sendAll() and
    // the reply loop do their waiting in poll.
    int r;
    do r = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (r < 0 && errno == EINTR);
    if (r < 0) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Goes on after partial sends until all bytes are out. MSG_NOSIGNAL turns a closed peer into an
// error return; otherwise SIGPIPE would end the process. The timeout applies to each wait for
// room, not to the whole message.
bool sendAll(int fd, const QByteArray& bytes, int timeoutMs) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) sent += n;
        else if (n < 0 && errno == EINTR) continue;
        else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, timeoutMs)) return false;
        } else return false;
    }
    return true;
}

// One accepted hand-over: its socket, read as data comes.
class Link : public QObject {
public:
    Link(int fd, QObject* parent) : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read) {}
    ~Link() override { close(); }
    template <class F>
    void onReadable(F f) {
        connect(&notifier_, &QSocketNotifier::activated, this, f);
    }
    // Everything there is now; false once the peer has gone or failed.
    bool readInto(QByteArray& buffer) {
        // Reads until the socket is drained, which is EAGAIN and gives true. A read of 0 is the
        // end of the stream and gives false, but what arrived before it is already in the buffer.
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0) buffer.append(chunk, n);
            else if (n < 0 && errno == EINTR) continue;
            else return n < 0 && errno == EAGAIN;
        }
    }
    // With a timeout of 0 the event loop is not held up by a peer that does not read; the answer
    // is then dropped.
    void answer(const QByteArray& bytes) { sendAll(fd_, bytes, 0); }
    // Called from the notifier's own signal, so the object, which holds that notifier, may only be
    // deleted once control is back in the event loop.
    void end() {
        close();
        deleteLater();
    }

private:
    // The notifier is switched off first, because it must not watch a descriptor that is closed or
    // whose number has been given out again. The -1 makes the second call, from the destructor, do
    // nothing.
    void close() {
        notifier_.setEnabled(false);
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_;
    QSocketNotifier notifier_;
};

}  // namespace

// Scheme and host must match, with no user, password or port, and a path of nothing or "/": "/x"
// is refused. Query and fragment are not looked at here; the repository judges their content.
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
    // Argument 0 is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (isAuthCallbackAddress(arguments[i])) out << arguments[i];
    return out;
}

// Throws at once for an address it will not open, but opening is queued to the application's
// thread, so this may be called from a worker. A desktop that opens nothing shows up only in the
// log, not to the caller.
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

SingleInstance::SingleInstance(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() { close(); }

// Does nothing unless this object listens, so an instance that found the name taken does not
// delete the live one's socket file. The notifier goes before the descriptor it watches.
void SingleInstance::close() {
    if (listener_ < 0) return;
    delete notifier_.data();
    ::close(listener_);
    listener_ = -1;
    ::unlink(path_.c_str());
}

// Both processes must arrive at the same name, so it depends only on the environment, the user and
// the data folder. Twelve hex digits of the hash stand for the folder, which keeps the path short
// enough for a socket address however long the folder is.
QString SingleInstance::defaultName() {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::tempPath();
    // One instance per database: two runs on other data folders do not meet.
    const QByteArray folder = QByteArray::fromStdString(palomir::trainer::data::DriverFactory().folder());
    const QString tag = QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(12));
    return dir + QStringLiteral("/palomir.trainer.Brevanto-%1-%2.link").arg(::getuid()).arg(tag);
}

// Two callbacks a and b travel as "a\nb\n\n"; with none the message is a single "\n", which only
// brings the window forward. False means no instance confirmed, whether it was absent, too slow or
// closed the connection.
bool SingleInstance::forward(const QString& name, const QStringList& callbacks, int timeoutMs) {
    const int fd = connectTo(socketPath(name), timeoutMs);
    if (fd < 0) return false;
    QByteArray message;
    for (const QString& c : callbacks) message += c.toUtf8() + '\n';
    message += '\n';  // end of the hand-over
    bool taken = false;
    if (sendAll(fd, message, timeoutMs)) {
        // Taken only once the running instance says so.
        QByteArray reply;
        char chunk[256];
        // Each wait for more data has its own timeout. A closed connection, a timeout or an
        // overlong reply ends the loop, and without a full line the hand-over counts as not taken.
        while (!reply.contains('\n') && reply.size() < kMaxMessage) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) reply.append(chunk, n);
            else if (n < 0 && errno == EINTR) continue;
            else if (n < 0 && errno == EAGAIN && waitFor(fd, POLLIN, timeoutMs)) continue;
            else break;
        }
        const qsizetype end = reply.indexOf('\n');
        taken = end >= 0 && reply.left(end).trimmed() == "ok";
    }
    ::close(fd);
    return taken;
}

bool SingleInstance::listen() {
    if (listener_ >= 0) return true;
    const std::string path = socketPath(name_);
    // Asked first: with owner-only access the socket is made aside and moved
    // into place, which would silently take the name from a live instance.
    if (const int probe = connectTo(path, 500); probe >= 0) {
        ::close(probe);
        // Not logged: a live instance holding the name is an ordinary outcome.
        return false;
    }
    // Nobody answers: whatever lies there was left by a run that ended.
    ::unlink(path.c_str());
    auto fail = [](int error) {
        logFailure("SingleInstance", "listen", listenError(error));
        return false;
    };
    // Only tests the length. The rename below would accept a longer path, but no client could then
    // connect to it.
    sockaddr_un target;
    if (!fillAddress(target, path)) return fail(errno);
    // Made in a folder only we can enter, narrowed to the owner, then moved
    // into place: no moment where another user could connect.
    const std::size_t slash = path.find_last_of('/');
    // The temporary folder lies beside the target, so the rename stays in one directory and
    // replaces the name in a single step.
    std::string aside = path.substr(0, slash + 1) + "XXXXXX";
    if (!::mkdtemp(aside.data())) return fail(errno);
    const std::string made = aside + "/s";
    sockaddr_un addr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int error = fd < 0 ? errno : 0;
    // The steps stop at the first failure, and its errno is saved before the clean-up calls can
    // change it. Listening comes before the rename, so a client that finds the name can already
    // connect. After a successful rename the unlink finds nothing and the rmdir removes the empty
    // folder.
    if (!error && (!fillAddress(addr, made) || ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
                   ::listen(fd, kBacklog) != 0 || ::chmod(made.c_str(), S_IRWXU) != 0 ||
                   ::rename(made.c_str(), path.c_str()) != 0))
        error = errno;
    ::unlink(made.c_str());
    ::rmdir(aside.c_str());
    if (error) {
        if (fd >= 0) ::close(fd);
        return fail(error);
    }
    // Set only on success, since close() takes a valid listener_ as leave to unlink path_.
    listener_ = fd;
    path_ = path;
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    notifier_ = notifier;
    return true;
}

// Takes all waiting connections in one go. The listener is non-blocking, so the loop ends with an
// error once the queue is empty.
void SingleInstance::accept() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (!peerIsUs(fd)) {
            logFailure("SingleInstance", "accept", "a peer of another user was refused");
            ::close(fd);
            continue;
        }
        auto* link = new Link(fd, this);
        // A hand-over may arrive in several pieces; the handler shares this buffer across its
        // calls for as long as the link lives.
        auto buffer = std::make_shared<QByteArray>();
        link->onReadable([this, link, buffer] {
            const bool open = link->readInto(*buffer);
            if (buffer->size() > kMaxMessage) {
                logFailure("SingleInstance", "read", "hand-over too long");
                return link->end();
            }
            // The empty line marks the end: in "a\nb\n\n" it is found at 3, leaving "a\nb" to
            // split. A hand-over without callbacks is the lone "\n", which has no such pair and is
            // tested separately.
            const qsizetype end = buffer->indexOf("\n\n");
            if (end < 0 && *buffer != "\n") {
                // A peer that leaves before the end mark is dropped without any signal. One that
                // sent everything and then closed is still served.
                if (!open) link->end();
                return;
            }
            // Sent before the signals, so the other process need not wait for the work they start.
            // It confirms receipt only; the addresses are checked after it.
            link->answer("ok\n");
            link->end();
            // For the lone "\n" this gives one empty line, which the loop skips.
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

// Only connects the signals; nothing arrives until instance_ listens.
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
    // Each way out of take() ends here, so the message is cleaned and cut to 300 bytes before it
    // reaches either the log or onCompleted.
    auto done = [this](bool ok, std::string message) {
        // The message may come from the callback itself: one plain line.
        for (char& c : message)
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        if (message.size() > 300) message.resize(300);
        if (!ok) logFailure("AuthCallback", "complete sign-in", message);
        if (onCompleted) onCompleted(ok, message);
    };
    if (!isAuthCallbackAddress(address)) return done(false, "not a sign-in callback");
    // Asked for at each callback, so a backend set up after construction is used.
    auto repository = repository_ ? repository_() : nullptr;
    if (!repository) return done(false, "no backend configured");
    // The repository checks the state it handed out and the tokens; the
    // address itself never reaches the log.
    gui::onGui(this, repository->completeOAuth(address.toStdString()),
               [done](const palomir::trainer::async::Outcome<
                      palomir::trainer::domain::AuthResult<palomir::trainer::domain::UserProfile>>& outcome) {
                   // Two kinds of failure: the task itself did not finish, or it finished and the
                   // repository returned a Failure with its own message.
                   if (!outcome.ok()) return done(false, "the sign-in did not finish");
                   const auto& result = outcome.value();
                   if (const auto* failure = std::get_if<palomir::trainer::domain::Failure>(&result))
                       return done(false, failure->message);
                   done(true, "");
               });
}

}  // namespace brevanto::app
