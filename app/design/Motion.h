#pragma once

#include <functional>

namespace brevanto::app {

// Seconds on a monotonic clock; replaceable so tests step time by hand.
using MotionClock = std::function<double()>;
MotionClock defaultMotionClock();

// A value that moves to its target either on a critically damped spring (response in seconds,
// damping fraction 1) or on an ease-out curve of fixed duration. Analytic: no per-frame state.
class AnimatedValue {
public:
    enum class Kind { Spring, EaseOut };

    AnimatedValue(Kind kind, double seconds, double initial);

    void setTarget(double target, double now);
    void jumpTo(double value);
    double value(double now) const;
    double target() const { return target_; }
    bool settled(double now) const;

private:
    double velocity(double now) const;

    Kind kind_;
    double seconds_;
    double from_;
    double target_;
    double v0_ = 0;
    double start_ = 0;
};

}  // namespace brevanto::app
