#pragma once
#include <optional>
#include <string>

#include "core/util/Hash.h"
#include "core/util/Json.h"
#include "core/util/TextForm.h"

namespace palomir::trainer::data::community {

// The signed-in account's row of the community table "profiles".
struct MyProfile {
    std::string id;
    std::optional<std::string> username;

    bool operator==(const MyProfile&) const = default;
    std::string toString() const {
        return textform::Fields("MyProfile").add("id", id).add("username", username).str();
    }
    // "id" required (text), "username" text or null; other members ignored.
    static MyProfile fromJson(const Json& row);
};

}  // namespace palomir::trainer::data::community

template <>
struct std::hash<palomir::trainer::data::community::MyProfile> {
    std::size_t operator()(const palomir::trainer::data::community::MyProfile& p) const {
        return palomir::trainer::hashing::all(p.id, p.username);
    }
};
