#pragma once
// The pilot-rank ladder, earned by logged flight time in minutes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/util/Hash.h"

namespace palomir::trainer::domain {

struct Rating {
    std::string id;
    std::string name;
    std::int32_t minXp = 0;
    std::string colorHex;
    std::string icon;

    // The seven ranks in ascending minXp.
    static const std::vector<Rating>& ALL();
    // Last rank whose minXp is at most xp; the first rank for a negative xp.
    static const Rating& current(std::int32_t xp);
    // First rank whose minXp is above xp; nothing from the top rank on.
    static std::optional<Rating> next(std::int32_t xp);

    bool operator==(const Rating&) const = default;
    std::string toString() const;
};

}  // namespace palomir::trainer::domain

template <>
struct std::hash<palomir::trainer::domain::Rating> {
    std::size_t operator()(const palomir::trainer::domain::Rating& r) const {
        return palomir::trainer::hashing::all(r.id, r.name, r.minXp, r.colorHex, r.icon);
    }
};
