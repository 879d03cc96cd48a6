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

// One of the seven light aircraft that fly over the home stage and the
// topic pictures, by `which` (taken modulo 7), `size` points long.
VbCanvas lightAircraft(int which, double size);

}  // namespace brevanto::app
