#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/design/Argb.h"
#include "core/design/SubjectPalette.h"
#include "core/design/ThemeTokens.h"

namespace palomir::trainer::design {

// All design tokens. Everything is built once on first access and read-only afterwards.
struct BrandTokens {
    // The theme catalogue: eight fixed themes, then the thirteen ladder themes.
    struct Themes {
        static const ThemeTokens& Birds();
        static const ThemeTokens& Sky();
        static const ThemeTokens& Clouds();
        static const ThemeTokens& Career();
        static const ThemeTokens& Stealth();
        static const ThemeTokens& Cirrus();  // default and fallback
        static const ThemeTokens& Albedo();
        static const ThemeTokens& Nocturne();

        static const std::vector<ThemeTokens>& all();  // 21 entries
        static const std::map<std::string, std::int32_t>& themePrices();
        static std::set<std::string> premiumThemeIds();  // derived from the prices on each read
        static constexpr std::string_view STEALTH_UNLOCK_ID = "theme-stealth";

        // First theme of `all` with exactly this id, else Cirrus.
        static const ThemeTokens& byId(std::string_view id);
        static std::int32_t priceOf(std::string_view id);
        static std::string unlockIdFor(std::string_view id);
    };

    // Storage ids of the nine subjects in their declaration order; the order selects palette and theme.
    static constexpr std::array<std::string_view, 9> kSubjectIds = {
        "AIR_LAW",     "AIRCRAFT_GENERAL_KNOWLEDGE", "FLIGHT_PLANNING",      "HUMAN_PERFORMANCE", "METEOROLOGY",
        "NAVIGATION",  "OPERATIONAL_PROCEDURES",     "PRINCIPLES_OF_FLIGHT", "COMMUNICATION"};

    // Palette by the subject's position in declaration order (0..8); out of range yields nothing.
    static std::optional<SubjectPalette> paletteFor(std::size_t subjectIndex);
    // Palette by storage id ("AIR_LAW"); an unknown id yields nothing.
    static std::optional<SubjectPalette> paletteFor(std::string_view storageId);
    // Any subject type with a storageId() member, such as the domain's Subject.
    template <typename S>
        requires requires(const S& s) { std::string_view{s.storageId()}; }
    static SubjectPalette paletteFor(const S& subject) {
        return paletteFor(std::string_view{subject.storageId()}).value_or(SubjectPalette{});
    }

    // The domain's Subject enum: its declaration order is the palette order.
    template <typename S>
        requires std::is_enum_v<S>
    static SubjectPalette paletteFor(S subject) {
        return paletteFor(static_cast<std::size_t>(subject)).value_or(SubjectPalette{});
    }

    static const ThemeTokens* themeForSubject(std::size_t subjectIndex);
    static const ThemeTokens* themeForSubject(std::string_view storageId);
    template <typename S>
        requires std::is_enum_v<S>
    static const ThemeTokens& themeForSubject(S subject) {
        const ThemeTokens* t = themeForSubject(static_cast<std::size_t>(subject));
        return t ? *t : Themes::Cirrus();
    }

    struct Brand {
        static constexpr Argb accent = 0xFFF58220;
        static constexpr Argb onAccent = 0xFF16100A;
        static constexpr Argb accentTextLight = 0xFF8A3B00;
        static constexpr Argb accentTextDark = 0xFFFFB24D;
        static constexpr Argb signal = 0xFFE0301E;
        static constexpr Argb gold = 0xFFF0C040;
        static constexpr Argb onGold = 0xFF0A2538;
    };

    // Units are logical pixels where used.
    struct Elevation {
        static constexpr std::int32_t flat = 0;
        static constexpr std::int32_t card = 3;
        static constexpr std::int32_t floating = 6;
        static constexpr std::int32_t modal = 12;
    };

    struct Spacing {
        static constexpr std::int32_t xs = 4;
        static constexpr std::int32_t sm = 8;
        static constexpr std::int32_t md = 12;
        static constexpr std::int32_t lg = 16;
        static constexpr std::int32_t xl = 24;
        static constexpr std::int32_t xxl = 32;
    };

    struct Stage {
        static constexpr double ART_MIN = 5.94;
        static constexpr Argb INK = 0xFFFFFFFF;
        static constexpr double TIER2 = 0.9;
        static constexpr double TIER3 = 0.8;
        static constexpr double EDGE = 0.55;
        static constexpr double HAIRLINE = 0.22;
    };

    struct SkyArt {
        static constexpr std::string_view AIRCRAFT = "aircraft";
        static constexpr std::string_view BIRDS = "birds";
        static constexpr std::string_view CLOUDS = "clouds";
        static constexpr std::string_view CAREER = "career";
        static constexpr std::string_view NIGHT = "night";
    };
};

}  // namespace palomir::trainer::design
