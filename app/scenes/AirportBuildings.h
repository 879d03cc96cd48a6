/*
 * Describes airport buildings as small value types that turn a size, and for some a light flag,
 * into a VbCanvas. Still buildings offer canvas(); moving ones inherit their motion settings from
 * MotionGated and offer canvasAt(date), so those settings must be filled in before a picture is
 * requested.
 */
#pragma once

#include <array>

#include "app/scenes/SceneMotion.h"
#include "app/scenes/VbCanvas.h"

namespace brevanto::app {

// The moving buildings show a pure function of the date; gated (motion off or reduce motion)
// they show their resting picture.
struct MotionGated {
    // Off by default, so a view whose caller sets nothing counts as gated and shows its resting
    // picture.
    BackgroundMotion backgroundMotion = BackgroundMotion::off;
    bool reduceMotion = false;
    double motionTimeAt(double date) const { return motionTime(date, backgroundMotion, reduceMotion); }
    bool moves() const { return sceneAnimates(backgroundMotion, reduceMotion); }
};

struct WindSockView : MotionGated {
    double size = 0;
    static double swayDegrees(double t);
    VbCanvas canvasAt(double date) const;
};
struct CommsTowerView : MotionGated {
    double size = 0;
    bool lit = false;
    static std::array<double, 4> arcStrengths(double t);
    VbCanvas canvasAt(double date) const;
};
struct TerminalView {
    double size = 0;
    VbCanvas canvas() const;
};
struct HangarView {
    double size = 0;
    VbCanvas canvas() const;
};
struct ControlTowerView : MotionGated {
    double size = 0;
    bool lit = false;
    double beaconOpacity(double t) const;
    VbCanvas canvasAt(double date) const;
};
struct RadarView : MotionGated {
    double size = 0;
    static double sweepDegrees(double t);
    VbCanvas canvasAt(double date) const;
};

}  // namespace brevanto::app
