/*
 * Draws three dark aircraft for the night sky, each in its own coordinate box that is scaled to
 * the requested width. Colours are fixed, and parts are painted back to front, so the order of the
 * calls decides what covers what. Each figure faces right, with a small green light at the nose.
 */
#include "app/scenes/NightIcons.h"

namespace brevanto::app {

using namespace vb;
using P = QPointF;

namespace {
QColor green() { return rgb(0.275, 0.878, 0.549); }
QColor edge() { return rgb(0.29, 0.329, 0.369); }
}  // namespace

VbCanvas StealthFighterView::canvas() const {
    return {size, size * 0.45, 140, 63, [](Vb& v) {
        const QColor panel = rgb(0.204, 0.235, 0.275), body = rgb(0.125, 0.149, 0.18), canopy = rgb(0.055, 0.078, 0.102);
        // The tail fin comes first so that the body, painted next, covers its foot.
        paint(v, polygon({P(18, 34), P(8, 12), P(20, 14), P(30, 34)}), panel, edge(), 1);
        paint(v, polygon({P(8, 40), P(52, 30), P(96, 24), P(132, 36), P(120, 44), P(40, 46)}), body, edge(), 1.2);
        fill(v, polygon({P(52, 30), P(96, 24), P(88, 32), P(58, 35)}), panel);
        paint(v, polygon({P(88, 26), P(104, 27), P(112, 33), P(92, 32)}), canopy, edge(), 0.8);
        paint(v, polygon({P(46, 44), P(92, 41), P(102, 47), P(52, 50)}), panel, edge(), 1);
        // The half-transparent green ellipse is centred on (10, 42), at the tail end of the body.
        fill(v, ellipse(6.6, 40.8, 6.8, 2.4), withOpacity(green(), 0.55));
        circle(v, 132, 37, 1.1, green());
    }};
}

VbCanvas FlyingWingView::canvas() const {
    return {size, size * 0.28, 160, 45, [](Vb& v) {
        const QColor wing = rgb(0.149, 0.173, 0.204), wingEdge = rgb(0.282, 0.322, 0.369),
                     ridge = rgb(0.204, 0.235, 0.275), cockpit = rgb(0.063, 0.086, 0.11);
        // The outline needs quadratic curves, which curveShape does not offer, so the path is
        // built by hand: straight along the wing, rounded only around the nose.
        QPainterPath w;
        w.moveTo(4, 30);
        w.lineTo(96, 14);
        w.quadTo(122, 10, 148, 26);
        w.quadTo(150, 30, 144, 31);
        w.lineTo(20, 34);
        w.closeSubpath();
        paint(v, w, wing, wingEdge, 1.2);
        QPainterPath r;
        r.moveTo(58, 19);
        r.quadTo(72, 11, 86, 17);
        r.lineTo(82, 20);
        r.lineTo(62, 22);
        r.closeSubpath();
        paint(v, r, ridge, wingEdge, 1);
        QPainterPath c;
        c.moveTo(110, 19);
        c.quadTo(120, 15, 130, 22);
        c.lineTo(124, 23);
        c.lineTo(112, 21);
        c.closeSubpath();
        paint(v, c, cockpit, wingEdge, 0.8);
        fill(v, ellipse(5, 29.6, 8, 2.8), withOpacity(green(), 0.5));
        circle(v, 147, 27, 1.2, green());
    }};
}

VbCanvas NightDroneView::canvas() const {
    return {size, size * 0.4, 110, 44, [](Vb& v) {
        const QColor body = rgb(0.165, 0.188, 0.22), turret = rgb(0.063, 0.086, 0.11);
        paint(v, polygon({P(12, 24), P(4, 10), P(12, 12), P(20, 25)}), body, edge(), 1);
        QPainterPath f;
        f.moveTo(10, 26);
        f.quadTo(48, 20, 84, 23);
        f.quadTo(100, 25, 102, 29);
        f.quadTo(100, 33, 84, 34);
        f.lineTo(16, 30);
        f.closeSubpath();
        paint(v, f, body, edge(), 1.1);
        fill(v, rect(34, 20, 44, 2), edge());
        // The turret's centre lies near the hull's lower edge, so about half of it hangs below;
        // painting it after the hull keeps its upper half visible.
        circle(v, 88, 33, 4, turret);
        circle(v, 89.5, 32, 1.1, green());
        fill(v, ellipse(6.8, 21, 2.4, 12), withOpacity(edge(), 0.5));
        circle(v, 102, 29, 1, green());
    }};
}

}  // namespace brevanto::app
