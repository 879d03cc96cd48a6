/*
 * Evaluates cubic timing curves that start at 0 and end at 1.
 */
#include "app/scenes/Easing.h"

#include <algorithm>
#include <cmath>

namespace brevanto::app {

namespace {
double bezier(double x1, double y1, double x2, double y2, double x) {
    x = std::clamp(x, 0.0, 1.0);
    auto at = [](double a, double b, double t) {
        const double u = 1 - t;
        return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
    };
    // Bisection on the monotone x(t): robust at the ends where Newton stalls.
    double lo = 0, hi = 1, t = x;
    // Forty halvings narrow t to about 1e-12.
    for (int i = 0; i < 40; ++i) {
        t = 0.5 * (lo + hi);
        if (at(x1, x2, t) < x) lo = t; else hi = t;
    }
    return at(y1, y2, t);
}
}  // namespace

double easeOut(double x) { return bezier(0, 0, 0.58, 1, x); }
double easeInOut(double x) { return bezier(0.42, 0, 0.58, 1, x); }

// Before the start the result is 0, after the end 1. With start 10, duration 2 and now 11, x is
// 0.5 and the result about 0.68.
double easeOutProgress(double start, double duration, double now) {
    if (duration <= 0) return 1;
    return easeOut((now - start) / duration);
}

}  // namespace brevanto::app
