/*
 * Turns guest credentials into JSON and back, and sorts a raw store value into empty, unreadable
 * or present. Decoding is strict and throws, while classifying catches those errors and reports a
 * damaged record as empty.
 */
#include "core/data/auth/StoredGuest.h"

#include <algorithm>
#include <cctype>

#include "core/util/Json.h"

namespace palomir::trainer::data::auth {

namespace {
bool blank(const std::string& s) {
    // An empty string counts as blank too, since all_of is true for an empty range.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}
}  // namespace

std::string StoredGuest::encode() const {
    Json j = Json::object();
    j["v"] = v;
    j["email"] = email;
    j["password"] = password;
    j["account_number"] = accountNumber;
    j["user_id"] = userId ? Json(*userId) : Json(nullptr);
    j["created_at"] = createdAt;
    return dumpJson(j);
}

StoredGuest StoredGuest::decode(std::string_view text) {
    Json j = parseJson(text);
    if (!j.is_object()) throw JsonError("stored guest: not a JSON object");
    auto text_ = [&](const char* key) {
        auto it = j.find(key);
        if (it == j.end()) throw JsonError(std::string("stored guest: missing ") + key);
        if (!it->is_string()) throw JsonError(std::string("stored guest: ") + key + " is not a string");
        return it->get<std::string>();
    };
    StoredGuest g;
    // A record without "v" keeps the default of 1.
    if (auto it = j.find("v"); it != j.end()) g.v = json::toInt32(*it, "stored guest: v");
    g.email = text_("email");
    g.password = text_("password");
    g.accountNumber = text_("account_number");
    // A missing user_id and a null one both leave userId unset; encode writes null for that case.
    if (auto it = j.find("user_id"); it != j.end() && !it->is_null()) {
        if (!it->is_string()) throw JsonError("stored guest: user_id is not a string");
        g.userId = it->get<std::string>();
    }
    g.createdAt = text_("created_at");
    return g;
}

Ablage classifyStoredValue(const std::optional<std::string>& value) {
    if (!value) return ablage::Leer{};
    // Checked before decoding: the marker is not JSON, so decode would throw and an unreadable
    // store would pass for an empty one.
    if (*value == GUEST_STORE_UNAVAILABLE) return ablage::NichtLesbar{};
    if (blank(*value)) return ablage::Leer{};
    StoredGuest g;
    try {
        g = StoredGuest::decode(*value);
    } catch (const std::exception&) {
        return ablage::Leer{};
    }
    if (blank(g.email) || blank(g.password)) return ablage::Leer{};
    return ablage::Da{std::move(g)};
}

}  // namespace palomir::trainer::data::auth
