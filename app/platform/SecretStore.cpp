/*
 * Keeps secrets in the Secret Service and falls back to memory when that does not work. Each
 * operation holds the store's mutex, passes a process-wide gate and then calls the keychain
 * module. An answer sends in whatever was queued during a silence; a timeout queues the key and
 * leaves the Service to be asked again; any other failure switches the store to memory for the
 * run. The session store at the end only adds a key prefix and turns the result kinds into its own
 * interface.
 */
#include "app/platform/SecretStore.h"

#include <QByteArray>
#include <QString>

#include <condition_variable>

#include "app/platform/AppLog.h"
#include "app/platform/PlatformModule.h"

namespace brevanto::app {

namespace {
// Qt decodes malformed bytes to replacement characters, so encoding the result again no longer
// gives the same bytes.
bool validUtf8(const std::string& s) {
    QByteArray bytes(s.data(), static_cast<qsizetype>(s.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// The Secret Service is reached through its module (app/modules), loaded on
// the first call; its answers, as the module numbers them.
enum Answer { Ok = 0, NotFound = 1, NoService = 2, Failed = 3 };
// The numbers go to the module as plain ints, so both sides must agree on them.
enum Op { ReadOp = 0, WriteOp = 1, RemoveOp = 2 };
using ValueSink = void (*)(void* ctx, const char* data, std::size_t size);
using RunFn = int (*)(int, const char*, const char*, const char*, std::size_t, int, int*, ValueSink, void*);

// The context is the string given to runKeychain, which is null for writes and removals, so the
// module may call this for reads only. The explicit size keeps zero bytes inside a value.
void toValue(void* ctx, const char* data, std::size_t size) { static_cast<std::string*>(ctx)->assign(data, size); }

// The flag is read and changed only under this mutex.
struct ApplicationGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool held = false;
};
// Leaked on purpose: a worker may still wait on it while the process exits.
ApplicationGate& applicationGate() {
    static auto* gate = new ApplicationGate;
    return *gate;
}
void waitForApplication() {
    ApplicationGate& gate = applicationGate();
    std::unique_lock lock(gate.mutex);
    // The condition is tested before the first wait and after each wake-up, so an open gate costs
    // no wait and a spurious wake-up does not let a call through.
    gate.opened.wait(lock, [&] { return !gate.held; });
}

// Waits at the gate before the module is even looked up, and that wait is not part of the timeout.
// A module that cannot be loaded reads as NoService, which ends the use of the Service for this
// run. The caller must check timedOut as well as the returned answer.
int runKeychain(Op op, const std::string& service, const std::string& key, const std::string& data,
                std::chrono::milliseconds timeout, bool& timedOut, std::string* value = nullptr) {
    timedOut = false;
    waitForApplication();
    auto run = reinterpret_cast<RunFn>(platformModuleSymbol("keychain", "brevanto_keychain_run"));
    if (!run) return NoService;
    int late = 0;
    const int r = run(op, service.c_str(), key.c_str(), data.data(), data.size(), int(timeout.count()), &late,
                      &toValue, value);
    timedOut = late != 0;
    return r;
}
}  // namespace

// Between hold and release, the holding thread must not make a call that reaches the Service: it
// would wait for a gate that only its own later release opens.
void holdSecretsUntilApplication() {
    std::lock_guard lock(applicationGate().mutex);
    applicationGate().held = true;
}

void releaseSecretsForApplication() {
    {
        std::lock_guard lock(applicationGate().mutex);
        applicationGate().held = false;
    }
    // Wakes every waiter, since several stores share the one gate.
    applicationGate().opened.notify_all();
}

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
    // True for the lasting fallback and also for a silence that may still end.
    return memoryOnly_ || silent_;
}

// One-way: nothing sets memoryOnly_ back. Like giveUp and answered, it takes no lock itself and
// expects the caller to hold mutex_.
void SecretStore::fallBackToMemory(const char* why) {
    if (memoryOnly_) return;
    memoryOnly_ = true;
    // One line, naming no secret.
    logFailure("Keychain", "open", std::string(why) + "; secrets kept in memory for this run");
}

// No Secret Service, or one that refuses, ends its use for this run. One
// that did not answer in time may be starting or waiting to be unlocked: the
// next call asks it again, and what was written meanwhile waits in memory.
void SecretStore::giveUp(int error, bool timedOut) {
    // The timeout flag is looked at before the error code, because a late answer must not end the
    // use of the Service.
    if (timedOut) {
        // Logs once per silence; answered clears the flag, so a later silence is logged again.
        if (!silent_)
            logFailure("Keychain", "open",
                       "the Secret Service did not answer in time; asked again at the next call, secrets kept in "
                       "memory until then");
        silent_ = true;
        return;
    }
    if (error == NoService) fallBackToMemory("no Secret Service available");
    else fallBackToMemory("the Secret Service refused access");
}

// The Secret Service answered: what waited in memory goes in now.
void SecretStore::answered() {
    silent_ = false;
    answeredOnce_ = true;
    // A waiting key with a value in memory was written, one without was removed. If a write of "a"
    // times out and then its removal does too, memory has no "a" but the queue does, so a removal
    // is sent.
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        bool timedOut = false;
        const auto kept = memory_.find(*it);
        const int e = kept == memory_.end() ? runKeychain(RemoveOp, service_, *it, {}, timeout_, timedOut)
                                            : runKeychain(WriteOp, service_, *it, kept->second, timeout_, timedOut);
        // The first failure stops the loop. This key and those after it stay queued, because a key
        // is taken out only once its own call has succeeded.
        if (e != Ok && e != NotFound) {
            giveUp(e, timedOut);
            return;
        }
        it = waiting_.erase(it);
    }
}

SecretStore::Read SecretStore::read(const std::string& key) {
    std::lock_guard lock(mutex_);
    // A waiting key skips the Service, which may still hold the value from before the change;
    // memory has the newer state, including a removal.
    if (!memoryOnly_ && !waiting_.count(key)) {
        std::string value;
        bool timedOut = false;
        const int e = runKeychain(ReadOp, service_, key, {}, timeout_, timedOut, &value);
        if (e == Ok || e == NotFound) answered();
        // A stored value that is not valid UTF-8 is reported as found but empty.
        if (e == Ok) return {Kind::Found, validUtf8(value) ? value : std::string()};
        if (e == NotFound) return {Kind::Missing, {}};
        giveUp(e, timedOut);
        // What the keychain may still hold is unknown, not absent.
        if ((timedOut || e != NoService) && !memory_.count(key)) return {Kind::Unavailable, {}};
    }
    auto it = memory_.find(key);
    if (it == memory_.end()) return {Kind::Missing, {}};
    return {Kind::Found, it->second};
}

void SecretStore::probe() {
    std::lock_guard lock(mutex_);
    // A silent Service is left alone here too; the next read, write or removal asks it again.
    if (memoryOnly_ || silent_ || answeredOnce_) return;
    std::string value;
    bool timedOut = false;
    const int e = runKeychain(ReadOp, service_, "probe", {}, timeout_, timedOut, &value);
    // NotFound is as good as a value here, since only the fact of an answer matters.
    if (e == Ok || e == NotFound) answered();
    else giveUp(e, timedOut);
}

bool SecretStore::write(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    // Stored in memory first, so the value is kept however the call below fails.
    memory_[key] = value;
    if (memoryOnly_) return true;
    bool timedOut = false;
    const int e = runKeychain(WriteOp, service_, key, value, timeout_, timedOut);
    if (e == Ok) {
        // Taken off the queue before answered runs, which would otherwise send the same value a
        // second time.
        waiting_.erase(key);
        answered();
        memory_.erase(key);
        return true;
    }
    // Only a timeout queues the key. After any other failure the store works from memory alone and
    // no longer consults the queue.
    if (timedOut) waiting_.insert(key);
    giveUp(e, timedOut);
    return true;
}

bool SecretStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    memory_.erase(key);
    if (memoryOnly_) return true;
    bool timedOut = false;
    const int e = runKeychain(RemoveOp, service_, key, {}, timeout_, timedOut);
    // A key that was not there counts as removed.
    if (e == Ok || e == NotFound) {
        waiting_.erase(key);
        answered();
        return true;
    }
    if (timedOut) waiting_.insert(key);
    giveUp(e, timedOut);
    return true;
}

std::optional<std::string> KeychainSessionStore::load(const std::string& key) {
    auto r = secrets_->read("session-" + key);
    // Thrown rather than returned as empty, so that a store that cannot be asked is not mistaken
    // for one without a session.
    if (r.kind == SecretStore::Kind::Unavailable) throw std::runtime_error("secret store unavailable");
    if (r.kind == SecretStore::Kind::Missing) return std::nullopt;
    return r.value;
}

void KeychainSessionStore::save(const std::string& key, const std::string& value) {
    secrets_->write("session-" + key, value);
}

void KeychainSessionStore::remove(const std::string& key) { secrets_->remove("session-" + key); }

}  // namespace brevanto::app
