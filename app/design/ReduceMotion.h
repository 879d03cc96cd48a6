#pragma once

#include <optional>

namespace brevanto::app {

// Whether the desktop asks for reduced motion: GNOME's "enable-animations" set to false. Read once
// (later calls use the first answer); unreadable means motion stays on.
struct ReduceMotion {
    static bool enabled();
    // Replaces the desktop's answer (tests, or a setting of our own); nullopt goes back to it.
    static void setOverride(std::optional<bool> value);
};

}  // namespace brevanto::app
