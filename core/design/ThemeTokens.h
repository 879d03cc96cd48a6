#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/design/Argb.h"

namespace palomir::trainer::design {

// One colour theme. Checks none of its values; the catalogue's themes all have three sky colours.
struct ThemeTokens {
    std::string id;
    std::string displayName;
    std::vector<Argb> sky;  // top first
    Argb accent = 0;
    Argb onAccent = 0;
    Argb onSkyDeep = 0;
    Argb text = 0;
    Argb softText = 0;
    Argb cardBg = 0;
    Argb cardBorder = 0;
    Argb correctBg = 0;
    Argb wrongBg = 0;
    Argb warningBg = 0;
    Argb panel2 = 0;
    Argb line = 0;
    Argb lineHi = 0;
    Argb accentText = 0;
    Argb onState = 0;
    bool isDark = false;
    std::string artFamily;
    Argb shadow = 0;
    bool isFlat = false;
    Argb artPaper = 0;

    bool operator==(const ThemeTokens&) const = default;

    // "ThemeTokens(id=…, displayName=…, sky=[…], …)", colours in decimal.
    std::string toString() const;
    std::size_t hash() const;
};

}  // namespace palomir::trainer::design

template <>
struct std::hash<palomir::trainer::design::ThemeTokens> {
    std::size_t operator()(const palomir::trainer::design::ThemeTokens& t) const noexcept { return t.hash(); }
};
