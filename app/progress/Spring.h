#pragma once
#include <cmath>

namespace brevanto::app {

// A spring given by response (seconds per undamped cycle) and damping
// fraction, from rest at `from` to `to`. Analytic, so a frame needs only the
// elapsed time. Damping 1 or more is treated as critical.
struct Spring {
    double response = 0.35;
    double damping = 0.8;

    double value(double from, double to, double t) const {
        if (t <= 0) return from;
        const double w0 = 2 * M_PI / std::max(response, 1e-6);
        const double a = from - to;
        if (damping >= 1) return to + a * (1 + w0 * t) * std::exp(-w0 * t);
        const double wd = w0 * std::sqrt(1 - damping * damping);
        const double b = damping * w0 * a / wd;
        return to + std::exp(-damping * w0 * t) * (a * std::cos(wd * t) + b * std::sin(wd * t));
    }
    // Past this time the motion is below a thousandth of its size.
    double settleTime() const {
        const double w0 = 2 * M_PI / std::max(response, 1e-6);
        return std::log(1000.0 * 2) / (std::min(damping, 1.0) * w0);
    }
};

}  // namespace brevanto::app
