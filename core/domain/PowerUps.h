#pragma once
// The three power-up kinds and a player's (or a round's) stock of them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/Hash.h"

namespace palomir::trainer::domain {

enum class PowerUpKind { FREEZE, FIFTY, DOUBLE_XP };

const std::array<PowerUpKind, 3>& powerUpKindEntries();
// Exact, case-sensitive match of the storage id.
std::optional<PowerUpKind> powerUpKindFromStorageId(std::string_view id);

std::string_view storageId(PowerUpKind k);
// Price of one piece in the in-game currency.
std::int32_t cost(PowerUpKind k);
std::string_view displayName(PowerUpKind k);
std::string_view description(PowerUpKind k);
std::string_view icon(PowerUpKind k);
std::string toString(PowerUpKind k);

struct PowerUps {
    std::int32_t freeze = 0;
    std::int32_t fifty = 0;
    std::int32_t doubleXp = 0;

    std::int32_t count(PowerUpKind kind) const;
    // The kind's count plus delta, never below 0; the others unchanged.
    PowerUps adjusted(PowerUpKind kind, std::int32_t delta) const;

    bool operator==(const PowerUps&) const = default;
    std::string toString() const;
};

}  // namespace palomir::trainer::domain

template <>
struct std::hash<palomir::trainer::domain::PowerUps> {
    std::size_t operator()(const palomir::trainer::domain::PowerUps& p) const {
        return palomir::trainer::hashing::all(p.freeze, p.fifty, p.doubleXp);
    }
};
