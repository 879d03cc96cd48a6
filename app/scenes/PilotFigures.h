#pragma once

#include "app/scenes/VbCanvas.h"

namespace brevanto::app {

// Standing pilots of the career sky, seen from the front.
struct StudentView {
    double size = 0;
    VbCanvas canvas() const;
};
struct CadetView {
    double size = 0;
    VbCanvas canvas() const;
};
struct CaptainView {
    double size = 0;
    VbCanvas canvas() const;
};

// Colours shared by the cadet and the captain.
struct PilotColors {
    QColor darkInk, skinDark, pilotGold, pilotRed, uniformBlue;
    static const PilotColors& shared();
};

}  // namespace brevanto::app
