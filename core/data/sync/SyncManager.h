#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/data/GameStateRepository.h"
#include "core/data/QuestionRepository.h"
#include "core/data/SettingsRepository.h"
#include "core/data/auth/AuthRepository.h"
#include "core/data/auth/SignOutListener.h"
#include "core/data/remote/RemoteProgressRepository.h"
#include "core/util/async/TaskScope.h"

namespace palomir::trainer::data::sync {

// Keeps local progress and the account's progress in step. This form wires
// and starts; the pull, push and upload loop come with progress sync.
class SyncManager : public auth::SignOutListener {
public:
    using NowMs = std::function<std::int64_t()>;
    // Delay before the n-th retry of a pull.
    using PullBackoff = std::function<std::chrono::milliseconds(std::int32_t)>;

    static std::int64_t systemNowMs();
    // min(1000 × 2^min(n, 6), 60000) ms.
    static std::chrono::milliseconds defaultPullBackoff(std::int32_t n);

    SyncManager(std::shared_ptr<auth::AuthRepository> auth, std::shared_ptr<GameStateRepository> gameState,
                std::shared_ptr<remote::RemoteProgressRepository> remote,
                std::shared_ptr<SettingsRepository> settings, std::string platform, std::string deviceName,
                std::shared_ptr<QuestionRepository> questions, NowMs nowMs = &SyncManager::systemNowMs,
                PullBackoff pullBackoff = &SyncManager::defaultPullBackoff);
    ~SyncManager() override;

    // Starts the manager's background work; returns at once. Once only.
    virtual void start();
    bool started() const { return started_.load(); }

    async::Future<void> beforeSignOut(bool accountDeleted) override;
    void signOutAborted() override;

    const std::string& platform() const { return platform_; }
    const std::string& deviceName() const { return deviceName_; }

protected:
    std::shared_ptr<auth::AuthRepository> auth_;
    std::shared_ptr<GameStateRepository> gameState_;
    std::shared_ptr<remote::RemoteProgressRepository> remote_;
    std::shared_ptr<SettingsRepository> settings_;
    std::string platform_;
    std::string deviceName_;
    std::shared_ptr<QuestionRepository> questions_;
    NowMs nowMs_;
    PullBackoff pullBackoff_;
    std::atomic<bool> started_{false};
    async::TaskScope scope_;
};

}  // namespace palomir::trainer::data::sync
