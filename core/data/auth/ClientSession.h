#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/util/Json.h"

namespace palomir::trainer::data::auth {

// The backend session: tokens, lifetime and the service's user record.
struct ClientSession {
    std::string accessToken;
    std::string refreshToken;
    std::string tokenType = "bearer";
    std::int64_t expiresIn = 0;  // seconds
    std::int64_t expiresAt = 0;  // Unix seconds
    Json user;                   // object, or null when the reply had none

    bool operator==(const ClientSession&) const = default;
    // Never shows the tokens.
    std::string toString() const;

    // A token reply of the service; throws BadReplyError when it holds no
    // access token. Unknown keys are ignored.
    static ClientSession fromTokenReply(const Json& reply, std::int64_t nowSeconds);
    // The stored form written by toStored(); throws BadReplyError.
    static ClientSession fromStored(const std::string& text);
    std::string toStored() const;
};

// Value rule for metadata values: the JSON text with leading and trailing
// double quotes removed.
std::string metadataText(const Json& value);

}  // namespace palomir::trainer::data::auth
