#pragma once
// The motion level is the scenes' own type; the settings add the exact
// construction from a raw value and the order of the chips.
#include <array>
#include <optional>
#include <string_view>

#include "app/scenes/SceneMotion.h"

namespace brevanto::app {

inline constexpr std::array<BackgroundMotion, 3> kAllBackgroundMotions{BackgroundMotion::off, BackgroundMotion::calm,
                                                                       BackgroundMotion::lively};

// The case whose raw value is exactly `text`, else nothing.
inline std::optional<BackgroundMotion> backgroundMotionFromRaw(std::string_view text) {
    for (auto m : kAllBackgroundMotions)
        if (toText(m) == text) return m;
    return std::nullopt;
}

}  // namespace brevanto::app
