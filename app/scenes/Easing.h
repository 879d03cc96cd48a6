#pragma once

namespace brevanto::app {

// Timing curves of the scenes' one-shot animations, x and result in 0..1.
double easeOut(double x);    // cubic Bézier (0, 0, 0.58, 1)
double easeInOut(double x);  // cubic Bézier (0.42, 0, 0.58, 1)
// Progress of an ease-out animation of `duration` seconds started at `start`, at `now`.
double easeOutProgress(double start, double duration, double now);

}  // namespace brevanto::app
