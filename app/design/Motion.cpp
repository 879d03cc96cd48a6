/*
 * Computes motion as a closed formula of time, so value() can be asked for any moment without
 * stepping. setTarget() stores the start value, speed and time, and value(), velocity() and
 * settled() work from these; every `now` must come from the same clock.
 */
#include "app/design/Motion.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QPointF>
#include <cmath>
#include <numbers>

namespace brevanto::app {

MotionClock defaultMotionClock() {
    return [] {
        static QElapsedTimer timer = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return double(timer.nsecsElapsed()) / 1e9;
    };
}

AnimatedValue::AnimatedValue(Kind kind, double seconds, double initial)
    : kind_(kind), seconds_(seconds), from_(initial), target_(initial) {}

void AnimatedValue::setTarget(double target, double now) {
    if (target == target_ && settled(now)) return;
    // Start from where the value is now, keeping its speed, so a reversal mid-way stays smooth.
    const double current = value(now);
    // velocity() holds only the spring's formula, so an ease-out starts without a speed.
    v0_ = kind_ == Kind::Spring ? velocity(now) : 0;
    from_ = current;
    target_ = target;
    start_ = now;
}

void AnimatedValue::jumpTo(double value) {
    // With from_ equal to target_ and no speed, value() gives the target at any time, so start_
    // can stay as it is.
    from_ = target_ = value;
    v0_ = 0;
}

double AnimatedValue::value(double now) const {
    const double t = std::max(0.0, now - start_);
    if (kind_ == Kind::EaseOut) {
        if (seconds_ <= 0 || t >= seconds_) return target_;
        static const QEasingCurve curve = [] {
            QEasingCurve c(QEasingCurve::BezierSpline);
            c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
            return c;
        }();
        return from_ + (target_ - from_) * curve.valueForProgress(t / seconds_);
    }
    const double w = 2 * std::numbers::pi / seconds_;
    const double a = from_ - target_;
    // b is chosen so that the speed at t = 0 is v0_: the derivative there is b - w * a.
    const double b = v0_ + w * a;
    return target_ + (a + b * t) * std::exp(-w * t);
}

double AnimatedValue::velocity(double now) const {
    const double t = std::max(0.0, now - start_);
    const double w = 2 * std::numbers::pi / seconds_;
    const double a = from_ - target_;
    const double b = v0_ + w * a;
    return (b - w * (a + b * t)) * std::exp(-w * t);
}

bool AnimatedValue::settled(double now) const {
    if (kind_ == Kind::EaseOut) return now - start_ >= seconds_ || from_ == target_;
    // Both must be small: a value crossing its target may still be moving fast.
    return std::abs(value(now) - target_) < 5e-4 && std::abs(velocity(now)) < 5e-3;
}

}  // namespace brevanto::app
