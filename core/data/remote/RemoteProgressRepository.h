#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/auth/SupabaseClient.h"
#include "core/data/remote/ProgressRemote.h"
#include "core/data/remote/RemoteRows.h"
#include "core/util/Clock.h"

namespace palomir::trainer::data::remote {

// The account's progress on the backend, over its REST interface. Holds no
// state: calls become requests, rows become records. Never retries.
class RemoteProgressRepository : public ProgressRemote {
public:
    // `clock` gives the local day for the study time.
    explicit RemoteProgressRepository(std::shared_ptr<auth::SupabaseClient> supabase,
                                      std::shared_ptr<const Clock> clock = Clock::system());
    ~RemoteProgressRepository() override = default;

    // Fails with std::logic_error "pullGameState: keine Sitzung" when nobody is signed in.
    async::Future<std::optional<domain::GameState>> pullGameState() override;
    async::Future<std::optional<AppSettings>> pullSettings() override;
    // An empty list makes no request.
    async::Future<void> pushAnswerBatch(std::vector<sync::AnswerEvent> answers, std::string accountId) override;
    // The totals always; subject rows that differ from `previous` and badges
    // new to it only while someone is signed in. Nothing is ever deleted.
    async::Future<void> pushGameState(domain::GameState state, std::optional<domain::GameState> previous) override;
    async::Future<void> pushSettings(AppSettings settings) override;

    // Seconds studied since the local midnight as the backend counts them; 0 on any failure.
    async::Future<std::int32_t> studySecondsToday();
    async::Future<std::vector<RecommendationRow>> recommendForUser(std::int32_t limit);

    // The instant of the local midnight of `now`'s day, "yyyy-MM-ddTHH:mm:ssZ".
    static std::string localMidnightUtc(const Clock& clock);

    const std::shared_ptr<auth::SupabaseClient>& client() const { return supabase_; }

private:
    std::optional<std::string> accountId() const;

    std::shared_ptr<auth::SupabaseClient> supabase_;
    std::shared_ptr<const Clock> clock_;
};

}  // namespace palomir::trainer::data::remote
