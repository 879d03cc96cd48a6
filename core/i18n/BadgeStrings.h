#pragma once
// Localized names and descriptions of the ten badges, in all 28 languages.
// A table of its own beside the UI texts; lookups fall back to English, then
// German, then the badge record's built-in text.
#include <string>
#include <string_view>

#include "core/i18n/TextTable.h"

namespace palomir::trainer::i18n {

class BadgeStrings {
public:
    static const BadgeStrings& shared();

    // `badge` is any record with the text fields id, name and description
    // (the domain's Badge).
    template <class B>
    static std::string name(std::string_view lang, const B& badge) {
        return lookup(lang, "badge." + std::string(badge.id) + ".name", badge.name);
    }
    template <class B>
    static std::string description(std::string_view lang, const B& badge) {
        return lookup(lang, "badge." + std::string(badge.id) + ".desc", badge.description);
    }
    // The name of the badge with exactly this id; an id that names no badge
    // comes back unchanged.
    static std::string nameById(std::string_view lang, std::string_view badgeId);

    // The text of `key` in `lang`, else "EN", else "DE", else `fallback`.
    static std::string lookup(std::string_view lang, std::string_view key, std::string_view fallback);

    const TextMatrix& tables() const { return matrix_; }

    BadgeStrings(const BadgeStrings&) = delete;
    BadgeStrings& operator=(const BadgeStrings&) = delete;

private:
    BadgeStrings();
    TextMatrix matrix_;
};

namespace detail {
TextMatrix makeBadgeMatrix();
}

}  // namespace palomir::trainer::i18n
