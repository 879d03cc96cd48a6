/*
 * Holds the fixed data of the power-up kinds in one table and does the arithmetic on a stock of
 * them. The free functions look up their row by the kind's enum value, and the storage id lookup
 * runs the other way by scanning the kinds. PowerUps itself stays a plain value: adjusted reads
 * through count and returns a changed copy.
 */
#include "core/domain/PowerUps.h"

#include <limits>

#include "core/util/TextForm.h"

namespace palomir::trainer::domain {

namespace {

struct KindRow {
    std::string_view storageId;
    std::int32_t cost;
    std::string_view displayName, description, icon, name;
};

// Row order must match the declaration order of PowerUpKind, because row() uses the enum value as
// the index. Swapping two rows would silently exchange their prices and texts.
constexpr std::array<KindRow, 3> ROWS{{
    {"freeze", 30, "Streak Freeze", "Schützt deinen Daily Streak einen Tag", "\u2744", "FREEZE"},
    {"fifty", 15, "50/50", "Eliminiert 2 falsche Antworten", "\u00BD", "FIFTY"},
    {"doubleXp", 50, "\u00D72 Flugzeit", "Verdoppelt die geloggte Flugzeit für die nächste Runde",
     "\u00D72", "DOUBLE_XP"},
}};

const KindRow& row(PowerUpKind k) { return ROWS[static_cast<std::size_t>(k)]; }

}  // namespace

const std::array<PowerUpKind, 3>& powerUpKindEntries() {
    // Static storage keeps the returned reference valid after the call.
    static constexpr std::array<PowerUpKind, 3> entries{PowerUpKind::FREEZE, PowerUpKind::FIFTY,
                                                        PowerUpKind::DOUBLE_XP};
    return entries;
}

std::optional<PowerUpKind> powerUpKindFromStorageId(std::string_view id) {
    for (PowerUpKind k : powerUpKindEntries())
        if (row(k).storageId == id) return k;
    return std::nullopt;
}

std::string_view storageId(PowerUpKind k) { return row(k).storageId; }
std::int32_t cost(PowerUpKind k) { return row(k).cost; }
std::string_view displayName(PowerUpKind k) { return row(k).displayName; }
std::string_view description(PowerUpKind k) { return row(k).description; }
std::string_view icon(PowerUpKind k) { return row(k).icon; }
std::string toString(PowerUpKind k) { return std::string(row(k).name); }

std::int32_t PowerUps::count(PowerUpKind kind) const {
    switch (kind) {
        case PowerUpKind::FREEZE: return freeze;
        case PowerUpKind::FIFTY: return fifty;
        case PowerUpKind::DOUBLE_XP: return doubleXp;
    }
    // Reached only by a value outside the enumerators, which counts as no stock.
    return 0;
}

PowerUps PowerUps::adjusted(PowerUpKind kind, std::int32_t delta) const {
    // Summed in 64 bits so a large stock cannot wrap around to a negative one.
    std::int64_t sum = static_cast<std::int64_t>(count(kind)) + delta;
    // Both bounds are applied before narrowing back to 32 bits: a stock of 2 with delta -5 gives
    // 0, and a sum above the 32-bit maximum stays at that maximum.
    if (sum < 0) sum = 0;
    if (sum > std::numeric_limits<std::int32_t>::max()) sum = std::numeric_limits<std::int32_t>::max();
    PowerUps out = *this;
    auto v = static_cast<std::int32_t>(sum);
    switch (kind) {
        case PowerUpKind::FREEZE: out.freeze = v; break;
        case PowerUpKind::FIFTY: out.fifty = v; break;
        case PowerUpKind::DOUBLE_XP: out.doubleXp = v; break;
    }
    return out;
}

std::string PowerUps::toString() const {
    return textform::Fields("PowerUps")
        .add("freeze", freeze)
        .add("fifty", fifty)
        .add("doubleXp", doubleXp)
        .str();
}

}  // namespace palomir::trainer::domain
