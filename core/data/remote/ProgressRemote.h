#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/AppSettings.h"
#include "core/data/sync/AnswerEvent.h"
#include "core/domain/GameState.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::data::remote {

// The account a batch was given under is not the one signed in now; nothing
// was sent.
class AccountChanged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The sync manager's view of the server's copy of the progress. Every
// operation fails its future when a request fails.
class ProgressRemote {
public:
    virtual ~ProgressRemote() = default;
    // The account's game state; none when the server holds no row for it.
    virtual async::Future<std::optional<domain::GameState>> pullGameState() = 0;
    // The account's synced settings; none without a row or a signed-in user.
    virtual async::Future<std::optional<AppSettings>> pullSettings() = 0;
    // Records the answers for `accountId`, the account they were given under;
    // fails with AccountChanged, sending nothing, while another is signed in.
    virtual async::Future<void> pushAnswerBatch(std::vector<sync::AnswerEvent> answers, std::string accountId) = 0;
    // `previous` is what the server is known to hold already: it decides
    // which subject and badge rows are written.
    virtual async::Future<void> pushGameState(domain::GameState state, std::optional<domain::GameState> previous) = 0;
    virtual async::Future<void> pushSettings(AppSettings settings) = 0;
};

}  // namespace palomir::trainer::data::remote
