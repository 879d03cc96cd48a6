#pragma once
// Secrets in the desktop's Secret Service (through QtKeychain). Without one,
// they live in memory for this run only — never in a plain file.
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "core/data/auth/GuestAccountManager.h"
#include "core/data/auth/SessionStore.h"

namespace brevanto::app {

class SecretStore {
public:
    enum class Kind { Found, Missing, Unavailable };
    struct Read {
        Kind kind = Kind::Missing;
        std::string value;
    };

    static constexpr std::chrono::milliseconds kTimeout{3000};

    // Each call to the Secret Service waits at most `timeout`. A refused or
    // failed one moves this store to memory for the rest of the run (one log
    // line); one that times out keeps what it was given in memory and the
    // next call asks the Service again. `inMemoryOnly` tells the screens.
    explicit SecretStore(std::string service = "palomir.trainer.Brevanto", bool useKeychain = true,
                         std::chrono::milliseconds timeout = kTimeout);

    // Blocking; callable from any thread, serialised.
    Read read(const std::string& key);
    bool write(const std::string& key, const std::string& value);
    bool remove(const std::string& key);
    bool inMemoryOnly() const;
    // Blocking: asks the Service once if no call has been answered yet, so
    // that inMemoryOnly tells before the first secret is written.
    void probe();

private:
    void fallBackToMemory(const char* why);
    void giveUp(int error, bool timedOut);
    void answered();
    std::string service_;
    std::chrono::milliseconds timeout_;
    mutable std::mutex mutex_;
    bool memoryOnly_;
    bool silent_ = false;  // the last call to the Service timed out
    bool answeredOnce_ = false;
    std::map<std::string, std::string> memory_;
    std::set<std::string> waiting_;  // written or removed while the Service was silent
};

// The Secret Service's calls run an event loop, which needs the GUI
// application: while start-up builds the core beside it, a call waits from
// hold until release (both once, on the GUI thread). Without a hold, none waits.
void holdSecretsUntilApplication();
void releaseSecretsForApplication();

// The backend client's session and PKCE verifier.
class KeychainSessionStore final : public palomir::trainer::data::auth::SessionStore {
public:
    explicit KeychainSessionStore(std::shared_ptr<SecretStore> secrets) : secrets_(std::move(secrets)) {}
    std::optional<std::string> load(const std::string& key) override;
    void save(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;

private:
    std::shared_ptr<SecretStore> secrets_;
};

}  // namespace brevanto::app
