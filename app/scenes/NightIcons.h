#pragma once

#include "app/scenes/VbCanvas.h"

namespace brevanto::app {

// Dark silhouettes with green lights for the night sky; they never read the theme.
struct StealthFighterView {
    double size = 0;
    VbCanvas canvas() const;
};
struct FlyingWingView {
    double size = 0;
    VbCanvas canvas() const;
};
struct NightDroneView {
    double size = 0;
    VbCanvas canvas() const;
};

}  // namespace brevanto::app
