#include "app/platform/SecretStore.h"

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include "app/platform/AppLog.h"

#if defined(BREVANTO_HAVE_KEYCHAIN)
#include <qt6keychain/keychain.h>
#endif

namespace brevanto::app {

namespace {
bool validUtf8(const std::string& s) {
    QByteArray bytes(s.data(), static_cast<qsizetype>(s.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}
}  // namespace

SecretStore::SecretStore(std::string service, bool useKeychain, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout) {
#if defined(BREVANTO_HAVE_KEYCHAIN)
    memoryOnly_ = !useKeychain;
#else
    (void)useKeychain;
    memoryOnly_ = true;
    logFailure("Keychain", "open", "no Secret Service support built in; secrets kept in memory for this run");
#endif
}

bool SecretStore::inMemoryOnly() const {
    std::lock_guard lock(mutex_);
    return memoryOnly_;
}

void SecretStore::fallBackToMemory(const char* why) {
    if (memoryOnly_) return;
    memoryOnly_ = true;
    // One line, naming no secret.
    logFailure("Keychain", "open", std::string(why) + "; secrets kept in memory for this run");
}


#if defined(BREVANTO_HAVE_KEYCHAIN)
namespace {
// A Secret Service that is locked and has no prompt to show never answers:
// every call waits a few seconds at most, then counts as refused.
template <class Job>
QKeychain::Error runJob(Job& job, std::chrono::milliseconds timeout, bool& timedOut) {
    job.setAutoDelete(false);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timedOut = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    job.start();
    timer.start(timeout);
    loop.exec();
    return timedOut ? QKeychain::OtherError : job.error();
}
bool noService(QKeychain::Error e) { return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented; }
}  // namespace
#endif

// Any answer but "not found" ends the use of the Secret Service for this run:
// a refused, locked or silent one would only make every later call wait too.
void SecretStore::giveUp(int error, bool timedOut) {
#if defined(BREVANTO_HAVE_KEYCHAIN)
    const auto e = static_cast<QKeychain::Error>(error);
    if (timedOut) fallBackToMemory("the Secret Service did not answer in time");
    else if (noService(e)) fallBackToMemory("no Secret Service available");
    else fallBackToMemory("the Secret Service refused access");
#else
    (void)error;
    (void)timedOut;
#endif
}

SecretStore::Read SecretStore::read(const std::string& key) {
    std::lock_guard lock(mutex_);
#if defined(BREVANTO_HAVE_KEYCHAIN)
    if (!memoryOnly_) {
        QKeychain::ReadPasswordJob job(QString::fromStdString(service_));
        job.setInsecureFallback(false);
        job.setKey(QString::fromStdString(key));
        bool timedOut = false;
        auto e = runJob(job, timeout_, timedOut);
        if (e == QKeychain::NoError) {
            QByteArray data = job.binaryData();
            std::string value(data.constData(), static_cast<std::size_t>(data.size()));
            return {Kind::Found, validUtf8(value) ? value : std::string()};
        }
        if (e == QKeychain::EntryNotFound) return {Kind::Missing, {}};
        giveUp(e, timedOut);
        // What the keychain may still hold is unknown, not absent.
        if (timedOut || !noService(e)) return {Kind::Unavailable, {}};
    }
#endif
    auto it = memory_.find(key);
    if (it == memory_.end()) return {Kind::Missing, {}};
    return {Kind::Found, it->second};
}

bool SecretStore::write(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
#if defined(BREVANTO_HAVE_KEYCHAIN)
    if (!memoryOnly_) {
        QKeychain::WritePasswordJob job(QString::fromStdString(service_));
        job.setInsecureFallback(false);
        job.setKey(QString::fromStdString(key));
        job.setBinaryData(QByteArray(value.data(), static_cast<qsizetype>(value.size())));
        bool timedOut = false;
        auto e = runJob(job, timeout_, timedOut);
        if (e == QKeychain::NoError) return true;
        giveUp(e, timedOut);
    }
#endif
    memory_[key] = value;
    return true;
}

bool SecretStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
#if defined(BREVANTO_HAVE_KEYCHAIN)
    if (!memoryOnly_) {
        QKeychain::DeletePasswordJob job(QString::fromStdString(service_));
        job.setInsecureFallback(false);
        job.setKey(QString::fromStdString(key));
        bool timedOut = false;
        auto e = runJob(job, timeout_, timedOut);
        if (e == QKeychain::NoError || e == QKeychain::EntryNotFound) return true;
        giveUp(e, timedOut);
    }
#endif
    memory_.erase(key);
    return true;
}

std::optional<std::string> KeychainSessionStore::load(const std::string& key) {
    auto r = secrets_->read("session-" + key);
    if (r.kind == SecretStore::Kind::Unavailable) throw std::runtime_error("secret store unavailable");
    if (r.kind == SecretStore::Kind::Missing) return std::nullopt;
    return r.value;
}

void KeychainSessionStore::save(const std::string& key, const std::string& value) {
    secrets_->write("session-" + key, value);
}

void KeychainSessionStore::remove(const std::string& key) { secrets_->remove("session-" + key); }

}  // namespace brevanto::app
