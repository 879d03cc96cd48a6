#pragma once
#include <memory>
#include <optional>
#include <string>

#include "core/data/auth/SupabaseClient.h"
#include "core/data/community/MyProfile.h"
#include "core/util/async/Future.h"

namespace palomir::trainer::data::community {

// The community's records on the backend. Every read ends in a value: no
// session, no row or any failure gives none.
class CommunityRepository {
public:
    explicit CommunityRepository(std::shared_ptr<auth::SupabaseClient> client);
    virtual ~CommunityRepository() = default;

    virtual async::Future<std::optional<MyProfile>> getMyProfile();
    // The account's pilot name; a guest without one gets one from the backend.
    virtual async::Future<std::optional<std::string>> ensureMyPilotName();

    const std::shared_ptr<auth::SupabaseClient>& client() const { return client_; }

private:
    std::optional<MyProfile> readProfile(const std::string& userId) const;

    std::shared_ptr<auth::SupabaseClient> client_;
};

}  // namespace palomir::trainer::data::community
