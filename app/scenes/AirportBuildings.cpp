/*
 * Draws airport buildings as vector pictures, some still and some moving. A moving view's canvasAt
 * asks moves(), turns the date into a motion time t and lets a small function of t give angles or
 * opacities; with motion off it takes fixed rest values instead. These are copied into the
 * painting lambda, so each canvas is a single frame and movement needs a new one for each date.
 * Shapes are painted back to front, and turning parts sit between a save and a restore.
 */
#include "app/scenes/AirportBuildings.h"

#include <QPainter>
#include <cmath>

namespace brevanto::app {

using namespace vb;
using P = QPointF;

namespace {

struct BuildingPalette {
    QColor ink, glass, cream, lampLit, red;
};
// Built on the first call and kept for the life of the program, so painting lambdas can refer to
// it whenever they run.
const BuildingPalette& pal() {
    static const BuildingPalette p{rgb(0.165, 0.094, 0.063), rgb(0.227, 0.416, 0.784), rgb(0.973, 0.957, 0.91),
                                   rgb(1, 0.863, 0.314), rgb(0.847, 0.188, 0.165)};
    return p;
}

// Stays within 0 to 1 for x of zero or more. trunc rounds toward zero, so a negative x gives a
// negative result: -1.25 gives -0.25.
double frac(double x) { return x - std::trunc(x); }
// Triangle wave over one cycle: 0.25 gives 0.5, 0.5 gives the peak of 1, 0.75 gives 0.5 again.
double tri(double x) { return x < 0.5 ? 2 * x : 2 * (1 - x); }

// Rotates the context by `degrees` (clockwise on screen) about a view-box pivot.
void rotateAbout(Vb& v, double px, double py, double degrees) {
    // The painter works in scaled units, so the pivot is multiplied by sx and sy. The last
    // translate acts first on the points: pivot to the origin, turn, move back. The change stays
    // on the painter, so callers wrap it in save and restore.
    v.ctx->translate(px * v.sx, py * v.sy);
    v.ctx->rotate(degrees);
    v.ctx->translate(-px * v.sx, -py * v.sy);
}

// Takes the end point before the control point, the reverse of quadTo. Closing adds the straight
// edge back to the start. The curve's middle lies halfway between the middle of that edge and the
// control point.
QPainterPath quad(P from, P to, P control, bool close) {
    QPainterPath p;
    p.moveTo(from);
    p.quadTo(control, to);
    if (close) p.closeSubpath();
    return p;
}

}  // namespace

// Swings 8 degrees either way, one full cycle per 2π / 2.1, about 3 units of t. It is 0 at t = 0,
// the same as the rest pose.
double WindSockView::swayDegrees(double t) { return 8 * std::sin(2.1 * t); }

VbCanvas WindSockView::canvasAt(double date) const {
    const double angle = moves() ? swayDegrees(motionTimeAt(date)) : 0;
    return {size, size * 1.3, 100, 130, [angle](Vb& v) {
        const QColor pole = rgb(0.227, 0.188, 0.157);
        fill(v, rect(46, 40, 6, 86), pole);
        fill(v, ellipse(35, 122, 28, 8), pole);
        circle(v, 49, 40, 6, Qt::transparent, pole, 2);
        v.ctx->save();
        // (49, 40) is the centre of the ring on the pole, so the sock swings from its mount while
        // the pole stays still.
        rotateAbout(v, 49, 40, angle);
        fill(v, polygon({P(55, 36), P(92, 30), P(92, 50), P(55, 44)}), rgb(1, 0.659, 0.188));
        fill(v, polygon({P(55, 36), P(66, 35), P(66, 45), P(55, 44)}), rgb(0.91, 0.251, 0.125));
        fill(v, polygon({P(66, 35), P(78, 33), P(78, 47), P(66, 45)}), rgb(1, 0.659, 0.188));
        fill(v, polygon({P(78, 33), P(92, 30), P(92, 50), P(78, 47)}), rgb(1, 0.91, 0.314));
        v.ctx->restore();
    }};
}

std::array<double, 4> CommsTowerView::arcStrengths(double t) {
    std::array<double, 4> p{};
    // Half a cycle separates neighbours, so 0 and 2 (the left arcs) are dark while 1 and 3 (the
    // right arcs) peak: t = 0 gives 0, 1, 0, 1. A cycle takes 2 units of t.
    for (int k = 0; k < 4; ++k) p[k] = tri(frac(0.5 * t + 0.5 * k));
    return p;
}

VbCanvas CommsTowerView::canvasAt(double date) const {
    const std::array<double, 4> p = moves() ? arcStrengths(motionTimeAt(date)) : std::array<double, 4>{1, 1, 1, 1};
    const bool isLit = lit;
    return {size, size * 2.5, 80, 200, [p, isLit](Vb& v) {
        const BuildingPalette& c = pal();
        paint(v, rect(20, 170, 40, 22), rgb(0.91, 0.878, 0.816), c.ink, 2);
        stroke(v, polygon({P(14, 170), P(40, 30), P(66, 170)}), c.ink, 1.8);
        for (auto [a, b] : {std::pair{P(22, 130), P(58, 130)}, {P(26, 110), P(54, 110)}, {P(30, 90), P(50, 90)},
                            {P(32, 70), P(48, 70)}})
            stroke(v, line(a, b), c.ink, 1.4);
        paint(v, ellipse(18, 92, 8, 16), c.cream, c.ink, 1.2);
        paint(v, ellipse(54, 73, 8, 14), c.cream, c.ink, 1.2);
        stroke(v, line(P(40, 30), P(40, 6)), c.ink, 2);
        circle(v, 40, 6, 3, c.red);
        if (!isLit) return;
        stroke(v, quad(P(40, 16), P(32, 16), P(36, 8), false), withOpacity(c.lampLit, std::min(p[0], 1.0)), 2);
        stroke(v, quad(P(40, 16), P(48, 16), P(44, 8), false), withOpacity(c.lampLit, std::min(p[1], 1.0)), 2);
        stroke(v, quad(P(40, 12), P(26, 12), P(33, -2), false), withOpacity(c.lampLit, 0.7 * std::min(p[2], 1.0)), 1.6);
        stroke(v, quad(P(40, 12), P(54, 12), P(47, -2), false), withOpacity(c.lampLit, 0.7 * std::min(p[3], 1.0)), 1.6);
    }};
}

VbCanvas TerminalView::canvas() const {
    return {size, size * 0.5, 220, 110, [](Vb& v) {
        const BuildingPalette& c = pal();
        const QColor L = rgb(0.165, 0.145, 0.22);
        paint(v, rect(10, 40, 200, 64), c.cream, L, 2.5);
        paint(v, quad(P(10, 40), P(210, 40), P(110, 14), true), rgb(0.227, 0.29, 0.416), L, 2.5);
        stroke(v, quad(P(30, 38), P(190, 38), P(110, 18), false), rgb(0.353, 0.416, 0.541), 1.5);
        for (int i = 0; i < 10; ++i) {
            const double x = 18 + 20 * i;
            paint(v, rect(x, 50, 14, 14), c.glass, L, 0.8);
            paint(v, rect(x, 72, 14, 14), c.glass, L, 0.8);
        }
        paint(v, rect(38, 50, 14, 14), c.lampLit, L, 0.8);
        paint(v, rect(138, 50, 14, 14), c.lampLit, L, 0.8);
        // The door overlaps the lower windows that start at x 98 and 118, so it has to follow the
        // loop.
        paint(v, rect(98, 80, 24, 24), c.lampLit, L, 1.2);
        stroke(v, line(P(110, 80), P(110, 104)), L, 0.8);
        paint(v, rect(100, 68, 20, 6), c.red, L, 0.8);
    }};
}

VbCanvas HangarView::canvas() const {
    return {size, size * 0.65, 200, 130, [](Vb& v) {
        const BuildingPalette& c = pal();
        const QColor L = rgb(0.227, 0.094, 0.031);
        QPainterPath shell;
        shell.moveTo(10, 120);
        shell.lineTo(10, 70);
        shell.quadTo(100, 0, 190, 70);
        shell.lineTo(190, 120);
        shell.closeSubpath();
        paint(v, shell, rgb(0.784, 0.345, 0.29), L, 2.5);
        stroke(v, quad(P(10, 80), P(190, 80), P(100, 18), false), rgb(0.541, 0.157, 0.094, 0.7), 1.5);
        stroke(v, quad(P(10, 92), P(190, 92), P(100, 32), false), rgb(0.541, 0.157, 0.094, 0.5), 1.5);
        QPainterPath arch;
        arch.moveTo(30, 120);
        arch.lineTo(30, 75);
        arch.quadTo(100, 25, 170, 75);
        arch.lineTo(170, 120);
        arch.closeSubpath();
        paint(v, arch, rgb(0.91, 0.471, 0.416), L, 2);
        paint(v, rect(60, 74, 80, 46), L, rgb(0.039, 0.024, 0.016), 2);
        for (double x : {80.0, 100.0, 120.0}) stroke(v, line(P(x, 74), P(x, 120)), rgb(0.541, 0.282, 0.22), 1);
        for (double y : {86.0, 98.0, 110.0}) stroke(v, line(P(60, y), P(140, y)), rgb(0.353, 0.157, 0.094), 1);
        paint(v, rect(38, 100, 14, 10), c.lampLit, L, 1.2);
        paint(v, rect(148, 100, 14, 10), c.lampLit, L, 1.2);
        // Overlaps the crown of the arch, which peaks at y 50, so the sign must be painted after
        // it.
        paint(v, rect(80, 40, 40, 14), c.cream, L, 1.5);
    }};
}

// Pulses between 0.3 and 1 while lit, starting from 0.65 at t = 0; unlit, it stays at a steady 1.
double ControlTowerView::beaconOpacity(double t) const { return lit ? 0.65 + 0.35 * std::sin(4.5 * t) : 1.0; }

VbCanvas ControlTowerView::canvasAt(double date) const {
    const double beacon = moves() ? beaconOpacity(motionTimeAt(date)) : 1.0;
    const bool isLit = lit;
    return {size, size * 2, 100, 200, [beacon, isLit](Vb& v) {
        const BuildingPalette& c = pal();
        paint(v, rect(36, 120, 28, 60), rgb(0.91, 0.878, 0.816), c.ink, 2);
        paint(v, rect(36, 120, 28, 6), rgb(0.784, 0.753, 0.659), c.ink, 2);
        for (double y : {134.0, 148.0, 162.0}) {
            fill(v, rect(42, y, 6, 6), c.glass);
            fill(v, rect(52, y, 6, 6), c.glass);
        }
        paint(v, rect(42, 50, 16, 70), rgb(0.941, 0.91, 0.847), c.ink, 2);
        fill(v, rect(42, 50, 16, 6), rgb(0.784, 0.753, 0.659));
        const QColor lattice = rgb(0.541, 0.471, 0.345);
        stroke(v, line(P(44, 60), P(44, 115)), lattice, 0.6);
        stroke(v, line(P(56, 60), P(56, 115)), lattice, 0.6);
        for (double y : {70.0, 80.0, 90.0, 100.0, 110.0}) stroke(v, line(P(44, y), P(56, y)), lattice, 0.6);
        paint(v, polygon({P(30, 30), P(70, 30), P(66, 50), P(34, 50)}), isLit ? c.lampLit : rgb(0.353, 0.416, 0.541),
              c.ink, 2);
        stroke(v, line(P(40, 30), P(38, 50)), c.ink, 1.4);
        stroke(v, line(P(50, 30), P(50, 50)), c.ink, 1.4);
        stroke(v, line(P(60, 30), P(62, 50)), c.ink, 1.4);
        paint(v, rect(28, 24, 44, 6), rgb(0.227, 0.094, 0.031), c.ink, 2);
        paint(v, rect(30, 20, 40, 4), c.red, c.ink, 1.5);
        stroke(v, line(P(50, 20), P(50, 2)), c.ink, 2);
        circle(v, 50, 2, 2.5, withOpacity(c.red, beacon));
        paint(v, ellipse(46, 24, 8, 4), c.cream, c.ink, 1);
    }};
}

// A full turn takes 6 units of t. fmod keeps the angle below 360: t = 7 gives 420, then 60.
double RadarView::sweepDegrees(double t) { return std::fmod(60 * t, 360.0); }

VbCanvas RadarView::canvasAt(double date) const {
    const double angle = moves() ? sweepDegrees(motionTimeAt(date)) : 0;
    return {size, size * 1.33, 120, 160, [angle](Vb& v) {
        const BuildingPalette& c = pal();
        paint(v, rect(44, 120, 32, 36), rgb(0.784, 0.753, 0.659), c.ink, 2);
        fill(v, rect(44, 120, 32, 6), rgb(0.659, 0.596, 0.502));
        fill(v, rect(52, 134, 6, 6), c.glass);
        fill(v, rect(62, 134, 6, 6), c.glass);
        paint(v, rect(56, 62, 8, 58), rgb(0.541, 0.471, 0.345), c.ink, 1.5);
        for (double y : {70.0, 84.0, 98.0}) {
            stroke(v, line(P(56, y), P(64, y + 8)), c.ink, 0.8);
            stroke(v, line(P(64, y), P(56, y + 8)), c.ink, 0.8);
        }
        v.ctx->save();
        // Both dish ellipses are centred on the pivot (24 + 72 / 2 and 50 + 20 / 2 are both 60),
        // so the dish turns in place; the red dot, 4 units above, circles with it.
        rotateAbout(v, 60, 60, angle);
        paint(v, ellipse(24, 50, 72, 20), c.cream, c.ink, 2);
        fill(v, ellipse(28, 54, 64, 12), rgb(0.784, 0.816, 0.878, 0.6));
        circle(v, 60, 56, 3, c.red);
        v.ctx->restore();
    }};
}

}  // namespace brevanto::app
