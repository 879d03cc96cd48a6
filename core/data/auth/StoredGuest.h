#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace palomir::trainer::data::auth {

// What a credential store returns when a value may exist but cannot be read now.
inline constexpr std::string_view GUEST_STORE_UNAVAILABLE = "!guest-store-unavailable";

// The guest account's credentials as kept in the platform's secret store.
struct StoredGuest {
    std::int32_t v = 1;
    std::string email;
    std::string password;
    std::string accountNumber;
    std::optional<std::string> userId;
    std::string createdAt;

    bool operator==(const StoredGuest&) const = default;
    // Never shows the address, password or account number.
    std::string toString() const {
        return "StoredGuest(userId=" + userId.value_or("null") + ", createdAt=" + createdAt + ")";
    }

    // Compact JSON, all six keys in order.
    std::string encode() const;
    // Throws JsonError on a missing required key or a wrong type.
    static StoredGuest decode(std::string_view text);
};

// State of the credential store.
namespace ablage {
struct Leer {
    bool operator==(const Leer&) const = default;
    std::string toString() const { return "Leer"; }
};
struct NichtLesbar {
    bool operator==(const NichtLesbar&) const = default;
    std::string toString() const { return "NichtLesbar"; }
};
struct Da {
    StoredGuest gast;
    bool operator==(const Da&) const = default;
    std::string toString() const { return "Da"; }
};
}  // namespace ablage
using Ablage = std::variant<ablage::Leer, ablage::NichtLesbar, ablage::Da>;

// Classifies one value read from the store (none: nothing stored).
Ablage classifyStoredValue(const std::optional<std::string>& value);

}  // namespace palomir::trainer::data::auth
