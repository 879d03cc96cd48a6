#pragma once

#include "app/design/Theme.h"
#include "app/scenes/VbCanvas.h"

namespace brevanto::app {

enum class CessnaVariant { red, yellow, blue };

// Aircraft of the sky background, facing right; propellers are translucent discs.
struct JetView {
    double size = 0;
    VbCanvas canvas(const PalomirThemeColors& theme) const;
};
struct BiplaneView {
    double size = 0;
    VbCanvas canvas() const;
};
struct TurboPropView {
    double size = 0;
    VbCanvas canvas(const PalomirThemeColors& theme) const;
};
struct CessnaView {
    double size = 0;
    CessnaVariant variant = CessnaVariant::red;
    VbCanvas canvas(const PalomirThemeColors& theme) const;
};

}  // namespace brevanto::app
