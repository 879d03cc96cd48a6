#pragma once
#include <cstddef>
#include <optional>
#include <string>

#include "core/util/Hash.h"
#include "core/util/Json.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::data::community {

// The signed-in account's row of the community table "profiles".
struct MyProfile {
    std::string id{};
    std::optional<std::string> username{};  // null or blank: none chosen yet
    std::optional<std::string> avatarUrl{};
    bool leaderboardOptIn = false;
    bool emailOptIn = false;

    bool operator==(const MyProfile&) const = default;
    std::string toString() const {
        return textform::Fields("MyProfile")
            .add("id", id)
            .add("username", username)
            .add("avatarUrl", avatarUrl)
            .add("leaderboardOptIn", leaderboardOptIn)
            .add("emailOptIn", emailOptIn)
            .str();
    }
    std::size_t hash() const { return hashing::all(id, username, avatarUrl, leaderboardOptIn, emailOptIn); }

    // "id" required text; "username" and "avatar_url" text or null;
    // "leaderboard_opt_in" and "email_opt_in" booleans when present. Other members are ignored.
    // Throws JsonError.
    static MyProfile fromJson(const Json& row);
    // Same keys and order; optional fields at their default are left out.
    Json toJson() const;
};

}  // namespace palomir::trainer::data::community

template <>
struct std::hash<palomir::trainer::data::community::MyProfile> {
    std::size_t operator()(const palomir::trainer::data::community::MyProfile& p) const { return p.hash(); }
};
