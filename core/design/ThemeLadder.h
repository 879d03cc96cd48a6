#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/design/ThemeTokens.h"

namespace palomir::trainer::design {

// The thirteen themes computed from one OKLCH hue each. Internal to the core's design area:
// screens reach these themes through BrandTokens::Themes.
class ThemeLadder {
public:
    struct Rung {
        std::string id;
        std::string name;
        double hue = 0;
        bool dark = false;
        std::string art;
        bool rotateAccent = false;

        bool operator==(const Rung&) const = default;
        std::string toString() const;
        std::size_t hash() const;
    };

    static constexpr Argb kCorrect = 0xFF2E7D46;
    static constexpr Argb kWrong = 0xFFC8323E;
    static constexpr Argb kWarning = 0xFFAD640F;

    // Built once, on first use, under the same once-only guard as every function-local static.
    static const ThemeLadder& instance();

    const std::vector<Rung>& rungs() const { return rungs_; }
    const std::vector<ThemeTokens>& themes() const { return themes_; }

    // The theme one rung yields; exposed so the rules can be checked and timed.
    static ThemeTokens build(const Rung& rung);
    static std::vector<Rung> standardRungs();

private:
    ThemeLadder();
    std::vector<Rung> rungs_;
    std::vector<ThemeTokens> themes_;
};

}  // namespace palomir::trainer::design
