#pragma once

#include "app/scenes/VbCanvas.h"

namespace brevanto::app {

enum class ParagliderFlavor { sunset, ocean, lime };

// Still side views of aircraft, facing right.
struct ElectraView {
    double size = 0;
    VbCanvas canvas() const;
};
struct DiamondView {
    double size = 0;
    VbCanvas canvas() const;
};
struct HelicopterView {
    double size = 0;
    VbCanvas canvas() const;
};
struct ParagliderView {
    double size = 0;
    ParagliderFlavor flavor = ParagliderFlavor::sunset;
    struct Colors {
        QColor canopy, band;
    };
    static Colors palette(ParagliderFlavor flavor);
    VbCanvas canvas() const;
};

}  // namespace brevanto::app
