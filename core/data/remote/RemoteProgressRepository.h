#pragma once
#include <memory>

#include "core/data/auth/SupabaseClient.h"

namespace palomir::trainer::data::remote {

// The account's progress on the backend. This form only holds the client;
// the reads and writes come with progress sync.
class RemoteProgressRepository {
public:
    explicit RemoteProgressRepository(std::shared_ptr<auth::SupabaseClient> client) : client_(std::move(client)) {}
    virtual ~RemoteProgressRepository() = default;

    const std::shared_ptr<auth::SupabaseClient>& client() const { return client_; }

private:
    std::shared_ptr<auth::SupabaseClient> client_;
};

}  // namespace palomir::trainer::data::remote
