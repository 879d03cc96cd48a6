#pragma once
// Where the backend client keeps its session and the pending PKCE verifier:
// the platform's secret store in the app, memory in tests.
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace palomir::trainer::data::auth {

class SessionStore {
public:
    virtual ~SessionStore() = default;
    // None when nothing is stored; throws when the store cannot be read.
    virtual std::optional<std::string> load(const std::string& key) = 0;
    virtual void save(const std::string& key, const std::string& value) = 0;
    virtual void remove(const std::string& key) = 0;
};

inline constexpr const char* SESSION_KEY = "session";
inline constexpr const char* PKCE_VERIFIER_KEY = "pkce_verifier";

class MemorySessionStore final : public SessionStore {
public:
    std::optional<std::string> load(const std::string& key) override {
        std::lock_guard lock(mutex_);
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    void save(const std::string& key, const std::string& value) override {
        std::lock_guard lock(mutex_);
        values_[key] = value;
    }
    void remove(const std::string& key) override {
        std::lock_guard lock(mutex_);
        values_.erase(key);
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

}  // namespace palomir::trainer::data::auth
