#include "core/data/sync/SyncManager.h"

#include <algorithm>

namespace palomir::trainer::data::sync {

std::int64_t SyncManager::systemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::chrono::milliseconds SyncManager::defaultPullBackoff(std::int32_t n) {
    const std::int32_t e = std::clamp(n, 0, 6);
    return std::chrono::milliseconds(std::min<std::int64_t>(1000LL << e, 60000));
}

SyncManager::SyncManager(std::shared_ptr<auth::AuthRepository> auth, std::shared_ptr<GameStateRepository> gameState,
                         std::shared_ptr<remote::RemoteProgressRepository> remote,
                         std::shared_ptr<SettingsRepository> settings, std::string platform, std::string deviceName,
                         std::shared_ptr<QuestionRepository> questions, NowMs nowMs, PullBackoff pullBackoff)
    : auth_(std::move(auth)), gameState_(std::move(gameState)), remote_(std::move(remote)),
      settings_(std::move(settings)), platform_(std::move(platform)), deviceName_(std::move(deviceName)),
      questions_(std::move(questions)), nowMs_(std::move(nowMs)), pullBackoff_(std::move(pullBackoff)) {}

SyncManager::~SyncManager() { scope_.cancel(); }

void SyncManager::start() { started_.store(true); }

async::Future<void> SyncManager::beforeSignOut(bool) { return async::readyFuture(); }

void SyncManager::signOutAborted() {}

}  // namespace palomir::trainer::data::sync
