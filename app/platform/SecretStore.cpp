#include "app/platform/SecretStore.h"

#include <QEventLoop>
#include <QTimer>
#include <QString>

#include <memory>
#include <optional>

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

SecretStore::SecretStore(std::string service, bool useKeychain) : service_(std::move(service)) {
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

void SecretStore::fallBackToMemory() {
    if (memoryOnly_) return;
    memoryOnly_ = true;
    // One line, naming no secret.
    logFailure("Keychain", "open", "no Secret Service available; secrets kept in memory for this run");
}

#if defined(BREVANTO_HAVE_KEYCHAIN)
namespace {
// Longest wait for the Secret Service. A service that never answers (a
// keyring waiting for an unlock prompt nobody can see) counts as none.
constexpr int kJobTimeoutMs = 10000;

// Runs `job` and returns its error, or none when it did not finish in time;
// an unfinished job is left to end on its own and is never touched again.
template <class Job>
std::optional<QKeychain::Error> runJob(Job* job) {
    job->setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    if (!finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        job->setAutoDelete(true);
        return std::nullopt;
    }
    return job->error();
}
bool noService(QKeychain::Error e) { return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented; }
}  // namespace
#endif

SecretStore::Read SecretStore::read(const std::string& key) {
    std::lock_guard lock(mutex_);
#if defined(BREVANTO_HAVE_KEYCHAIN)
    if (!memoryOnly_) {
        auto* job = new QKeychain::ReadPasswordJob(QString::fromStdString(service_));
        job->setInsecureFallback(false);
        job->setKey(QString::fromStdString(key));
        const auto ran = runJob(job);
        std::unique_ptr<QKeychain::ReadPasswordJob> done(ran ? job : nullptr);
        const auto e = ran.value_or(QKeychain::NoBackendAvailable);
        if (e == QKeychain::NoError) {
            QByteArray data = job->binaryData();
            std::string value(data.constData(), static_cast<std::size_t>(data.size()));
            return {Kind::Found, validUtf8(value) ? value : std::string()};
        }
        if (e == QKeychain::EntryNotFound) return {Kind::Missing, {}};
        if (!noService(e)) return {Kind::Unavailable, {}};
        fallBackToMemory();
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
        auto* job = new QKeychain::WritePasswordJob(QString::fromStdString(service_));
        job->setInsecureFallback(false);
        job->setKey(QString::fromStdString(key));
        job->setBinaryData(QByteArray(value.data(), static_cast<qsizetype>(value.size())));
        const auto ran = runJob(job);
        std::unique_ptr<QKeychain::WritePasswordJob> done(ran ? job : nullptr);
        const auto e = ran.value_or(QKeychain::NoBackendAvailable);
        if (e == QKeychain::NoError) return true;
        if (!noService(e)) {
            logFailure("Keychain", "write", job->errorString().toStdString());
            return false;
        }
        fallBackToMemory();
    }
#endif
    memory_[key] = value;
    return true;
}

bool SecretStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
#if defined(BREVANTO_HAVE_KEYCHAIN)
    if (!memoryOnly_) {
        auto* job = new QKeychain::DeletePasswordJob(QString::fromStdString(service_));
        job->setInsecureFallback(false);
        job->setKey(QString::fromStdString(key));
        const auto ran = runJob(job);
        std::unique_ptr<QKeychain::DeletePasswordJob> done(ran ? job : nullptr);
        const auto e = ran.value_or(QKeychain::NoBackendAvailable);
        if (e == QKeychain::NoError || e == QKeychain::EntryNotFound) return true;
        if (!noService(e)) {
            logFailure("Keychain", "clear", job->errorString().toStdString());
            return false;
        }
        fallBackToMemory();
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
