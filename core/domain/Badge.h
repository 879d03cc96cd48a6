#pragma once
// The ten badges and the check that awards them at the end of a round.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/domain/GameState.h"

namespace palomir::trainer::domain {

struct BadgeProgress {
    std::int32_t current = 0;
    std::int32_t target = 0;

    bool done() const { return current >= target; }
    // current / target clamped to 0..1; 0 when target is below 1.
    float fraction() const;

    bool operator==(const BadgeProgress&) const = default;
    std::string toString() const;
};

struct Badge {
    // Reads nothing but the record it is given.
    using ProgressFn = BadgeProgress (*)(const GameState&);

    std::string id;
    std::string name;
    std::string description;
    ProgressFn progress = nullptr;

    // Whether the target is reached now (awarded or not).
    bool isUnlocked(const GameState& state) const { return progress(state).done(); }

    static const std::vector<Badge>& ALL();
    static std::optional<Badge> byId(std::string_view id);

    bool operator==(const Badge&) const = default;
    std::string toString() const;
};

struct BadgeCheckResult {
    GameState state;
    std::vector<Badge> newlyUnlocked;

    bool operator==(const BadgeCheckResult&) const = default;
    std::string toString() const;
};

class CheckBadgesUseCase {
public:
    // Awards every badge reached and not yet held, in table order; never
    // removes an id.
    BadgeCheckResult invoke(const GameState& state) const;
    BadgeCheckResult operator()(const GameState& state) const { return invoke(state); }
};

}  // namespace palomir::trainer::domain

template <>
struct std::hash<palomir::trainer::domain::BadgeProgress> {
    std::size_t operator()(const palomir::trainer::domain::BadgeProgress& p) const {
        return palomir::trainer::hashing::all(p.current, p.target);
    }
};
template <>
struct std::hash<palomir::trainer::domain::Badge> {
    std::size_t operator()(const palomir::trainer::domain::Badge& b) const {
        return palomir::trainer::hashing::all(b.id, b.name, b.description,
                                              reinterpret_cast<std::uintptr_t>(b.progress));
    }
};
