/*
 * Maps an XP total to a rating using one table sorted by rising minXp; current scans it from the
 * top and next from the bottom.
 */
#include "core/domain/Rating.h"

#include "core/util/TextForm.h"

namespace palomir::trainer::domain {

const std::vector<Rating>& Rating::ALL() {
    // Never freed, so references handed out by current stay valid even during program shutdown.
    // New rows must keep minXp ascending.
    static const auto& all = *new std::vector<Rating>{
        {"student", "Student Pilot", 0, "#A89878", "\u2726"},
        {"solo", "Solo", 100, "#C8C8C8", "\u2726\u2726"},
        {"ppl", "PPL", 300, "#CD7F32", "\u2605"},
        {"night", "Night Rating", 600, "#3A4A6A", "\u2605"},
        {"ifr", "Instrument", 1000, "#5A8AC8", "\u272A"},
        {"cpl", "CPL", 1500, "#F0C040", "\u272A"},
        {"atpl", "ATPL Captain", 2500, "#E8302A", "\u272A\u272A"},
    };
    return all;
}

const Rating& Rating::current(std::int32_t xp) {
    const auto& all = ALL();
    // The first match from the top is the highest rating reached: 299 gives Solo, 300 gives PPL.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->minXp <= xp) return *it;
    return all.front();
}

std::optional<Rating> Rating::next(std::int32_t xp) {
    for (const auto& r : ALL())
        if (r.minXp > xp) return r;
    return std::nullopt;
}

std::string Rating::toString() const {
    return textform::Fields("Rating")
        .add("id", id)
        .add("name", name)
        .add("minXp", minXp)
        .add("colorHex", colorHex)
        .add("icon", icon)
        .str();
}

}  // namespace palomir::trainer::domain
