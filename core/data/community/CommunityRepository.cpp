#include "core/data/community/CommunityRepository.h"

#include "core/domain/Account.h"
#include "core/util/async/WorkerPool.h"

namespace palomir::trainer::data::community {

namespace {
bool blank(const std::optional<std::string>& s) {
    return !s || s->find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}
}  // namespace

MyProfile MyProfile::fromJson(const Json& row) {
    JsonObjectReader r(row, "MyProfile");
    r.require({"id"});
    MyProfile p;
    p.id = json::toString(r.at("id"), r.path("id"));
    if (const Json* u = r.find("username"); u && !u->is_null()) p.username = json::toString(*u, r.path("username"));
    return p;
}

CommunityRepository::CommunityRepository(std::shared_ptr<auth::SupabaseClient> client) : client_(std::move(client)) {}

std::optional<MyProfile> CommunityRepository::readProfile(const std::string& userId) const {
    // The id goes in as a bound filter value; the client encodes it.
    auto body = client_->select("profiles", {{"select", "*"}, {"id", "eq." + userId}, {"limit", "1"}}).get();
    const Json& rows = json::expectArray(body, "profiles");
    if (rows.empty()) return std::nullopt;
    return MyProfile::fromJson(rows.front());
}

async::Future<std::optional<MyProfile>> CommunityRepository::getMyProfile() {
    return async::WorkerPool::shared().submit([this]() -> std::optional<MyProfile> {
        try {
            auto user = client_->currentUser();
            if (!user) return std::nullopt;
            return readProfile(user->id);
        } catch (...) {
            return std::nullopt;
        }
    });
}

async::Future<std::optional<std::string>> CommunityRepository::ensureMyPilotName() {
    return async::WorkerPool::shared().submit([this]() -> std::optional<std::string> {
        try {
            auto user = client_->currentUser();
            if (!user) return std::nullopt;
            if (auto p = readProfile(user->id); p && !blank(p->username)) return p->username;
            if (!domain::isAnonymousAccountEmail(user->email)) return std::nullopt;
            auto name = client_->rpc("ensure_guest_pilot_name", Json::object()).get();
            if (!name.is_string() || blank(name.get<std::string>())) return std::nullopt;
            return name.get<std::string>();
        } catch (...) {
            return std::nullopt;
        }
    });
}

}  // namespace palomir::trainer::data::community
