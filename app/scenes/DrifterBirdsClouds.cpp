/*
 * Builds flat pictures of birds and clouds for the drifting sky. A canvas() call picks its colours
 * from the variant or the theme and returns a VbCanvas: the size in points, the size of the
 * drawing's own coordinate box, and a function that draws in that box. The function runs later,
 * when the canvas is rendered, so it captures its colours by value. Shapes are painted back to
 * front, and most outlines go through curveShape. The point height is the width times the box's
 * height-to-width ratio, rounded in places.
 */
#include "app/scenes/DrifterBirdsClouds.h"

namespace brevanto::app {

using namespace vb;
using P = QPointF;

// Each segment is listed end point first but handed to Qt controls first, so swapping the order in
// a list bends the curve wrongly without any compile error. The pen starts at from, and each
// segment starts where the one before it ended. A list that does not return to from is closed with
// a straight line.
QPainterPath curveShape(QPointF from, std::initializer_list<CubicTo> segments) {
    QPainterPath path;
    path.moveTo(from);
    for (const CubicTo& s : segments) path.cubicTo(s.c1, s.c2, s.to);
    path.closeSubpath();
    return path;
}

VbCanvas CondorView::canvas() const {
    return {size, size * 0.4, 200, 80, [](Vb& v) {
        const QColor wing = rgb(0.102, 0.059, 0.031);
        // The two wings mirror each other about x = 100: a point at x here appears at 200 - x in
        // the next path, such as 196 and 4. Change both together to keep the bird symmetric.
        fill(v, curveShape(P(100, 36), {{P(196, 22), P(130, 16), P(170, 12)}, {P(116, 44), P(180, 32), P(150, 42)}}), wing);
        fill(v, curveShape(P(100, 36), {{P(4, 22), P(70, 16), P(30, 12)}, {P(84, 44), P(20, 32), P(50, 42)}}), wing);
        fill(v, ellipse(72, 32, 56, 20), rgb(0.039, 0.024, 0.016));
        fill(v, ellipse(86, 30, 28, 8), rgb(0.98, 0.965, 0.91));
        fill(v, ellipse(92, 17, 16, 18), rgb(0.91, 0.29, 0.157));
        fill(v, polygon({P(107, 28), P(114, 30), P(107, 32)}), rgb(1, 0.847, 0.282));
        fill(v, polygon({P(126, 42), P(144, 40), P(144, 48), P(126, 50)}), rgb(0.165, 0.094, 0.063));
    }};
}

VbCanvas EagleView::canvas() const {
    struct Pal { QColor body, wing, flight, head, beak, chest; };
    // Only the colours depend on the variant; both eagles share one outline. The order of the
    // values must follow the fields of Pal, since all of them are QColor and a mix-up would
    // compile.
    const Pal p = variant == EagleVariant::bald
        ? Pal{rgb(0.227, 0.122, 0.055), rgb(0.102, 0.055, 0.016), rgb(0.039, 0.024, 0.016),
              rgb(0.98, 0.965, 0.91), rgb(1, 0.722, 0.125), rgb(0.353, 0.188, 0.094)}
        : Pal{rgb(0.541, 0.345, 0.094), rgb(0.353, 0.22, 0.063), rgb(0.227, 0.122, 0.031),
              rgb(0.847, 0.627, 0.22), rgb(1, 0.722, 0.125), rgb(0.659, 0.439, 0.157)};
    return {size, size * 0.58, 120, 70, [p](Vb& v) {
        // The far wing goes first and slightly transparent, so the body covers its root; the near
        // wing is painted after body and chest to lie on top of them.
        fill(v, curveShape(P(62, 30), {{P(102, 8), P(70, 18), P(86, 8)}, {P(70, 34), P(98, 20), P(86, 30)}}),
             withOpacity(p.wing, 0.85));
        fill(v, ellipse(36, 24, 48, 24), p.body);
        fill(v, ellipse(40, 33, 36, 14), p.chest);
        fill(v, curveShape(P(58, 28), {{P(10, 10), P(48, 14), P(30, 6)}, {P(46, 38), P(14, 24), P(28, 34)}}), p.flight);
        fill(v, polygon({P(78, 40), P(96, 38), P(98, 46), P(80, 46)}), p.flight);
        circle(v, 86, 32, 10, p.head);
        circle(v, 90, 30, 2, rgb(1, 0.784, 0.22));
        // The pupil sits 0.4 units right of the eye's centre, which makes the bird look in its
        // flight direction.
        circle(v, 90.4, 30, 1, Qt::black);
        fill(v, curveShape(P(94, 33), {{P(103, 36), P(98, 33), P(101, 34)}, {P(94, 37), P(100, 38), P(97, 38)}}), p.beak);
    }};
}

VbCanvas SparrowView::canvas() const {
    struct Pal { QColor body, belly, wing, head, chest; };
    Pal p;
    // Each variant needs its own case here: without one, p would keep default-constructed, invalid
    // colours.
    switch (variant) {
        case SparrowVariant::brown:
            p = {rgb(0.545, 0.353, 0.169), rgb(0.91, 0.784, 0.596), rgb(0.29, 0.157, 0.063), rgb(0.165, 0.094, 0.031),
                 rgb(0.784, 0.471, 0.227)};
            break;
        case SparrowVariant::blue:
            p = {rgb(0.227, 0.416, 0.753), rgb(0.784, 0.847, 0.941), rgb(0.102, 0.227, 0.471), rgb(0.039, 0.102, 0.22),
                 rgb(0.353, 0.541, 0.847)};
            break;
        case SparrowVariant::coral:
            p = {rgb(0.847, 0.314, 0.282), rgb(0.973, 0.816, 0.722), rgb(0.541, 0.157, 0.094), rgb(0.227, 0.031, 0.031),
                 rgb(0.91, 0.471, 0.345)};
            break;
    }
    return {size, size * 0.75, 80, 60, [p](Vb& v) {
        fill(v, polygon({P(2, 32), P(18, 28), P(20, 36), P(4, 38)}), p.wing);
        fill(v, ellipse(16, 20, 40, 28), p.body);
        fill(v, ellipse(23, 30, 30, 16), p.chest);
        fill(v, ellipse(28, 38, 20, 8), p.belly);
        // The last segment ends at the starting point (28, 26), so closing the path adds no
        // straight edge to the wing.
        fill(v, curveShape(P(28, 26), {{P(50, 28), P(34, 22), P(44, 22)}, {P(32, 40), P(48, 36), P(40, 40)},
                                       {P(28, 26), P(28, 40), P(26, 36)}}), p.wing);
        circle(v, 54, 28, 10, p.head);
        circle(v, 58, 26, 2.2, Qt::white);
        circle(v, 58.5, 26, 1.1, Qt::black);
        fill(v, polygon({P(62, 30), P(70, 28), P(62, 36)}), rgb(1, 0.753, 0.251));
    }};
}

VbCanvas HummingbirdView::canvas() const {
    struct Pal { QColor body, belly, wing, head; };
    Pal p;
    switch (variant) {
        case HummingbirdVariant::teal:
            p = {rgb(0.122, 0.659, 0.565), rgb(0.616, 0.902, 0.835), rgb(0.055, 0.416, 0.376), rgb(0.776, 0.227, 0.541)};
            break;
        // Ruby swaps the body and head colours of teal; belly and wing have values of their own.
        case HummingbirdVariant::ruby:
            p = {rgb(0.776, 0.227, 0.541), rgb(0.973, 0.722, 0.847), rgb(0.478, 0.102, 0.322), rgb(0.122, 0.659, 0.565)};
            break;
        case HummingbirdVariant::amber:
            p = {rgb(0.878, 0.502, 0.22), rgb(0.973, 0.847, 0.659), rgb(0.541, 0.282, 0.094), rgb(0.345, 0.282, 0.722)};
            break;
    }
    return {size, size * 0.7, 80, 56, [p](Vb& v) {
        fill(v, polygon({P(2, 30), P(18, 26), P(16, 32)}), p.wing);
        fill(v, ellipse(16, 21, 36, 18), p.body);
        fill(v, ellipse(19, 28, 26, 10), p.belly);
        fill(v, curveShape(P(28, 22), {{P(46, 18), P(32, 16), P(40, 14)}, {P(32, 28), P(44, 24), P(38, 28)},
                                       {P(28, 22), P(29, 28), P(27, 26)}}), p.wing);
        circle(v, 50, 28, 7, p.head);
        circle(v, 52, 27, 1.6, Qt::white);
        circle(v, 52.4, 27, 0.8, Qt::black);
        // The beak overlaps the head, which reaches x = 57, by one unit so that no gap shows
        // between them.
        fill(v, polygon({P(56, 29), P(74, 28), P(56, 32)}), Qt::black);
    }};
}

VbCanvas CloudPuffView::canvas(const PalomirThemeColors& theme) const {
    // Only sunset has fixed cloud colours; white and pink both take the theme's paper colour and
    // the grey-blue shadow.
    const bool sunset = flavor == CloudFlavor::sunset;
    const QColor cloud = sunset ? rgb(1, 0.878, 0.722) : Color(theme.tokens.artPaper);
    const QColor shadow = sunset ? rgb(0.847, 0.596, 0.408) : rgb(0.784, 0.831, 0.878);
    return {size, size * 0.57, 140, 80, [cloud, shadow](Vb& v) {
        // The shadow ellipse reaches down to y = 72 while the cloud's lower edge dips to about 66,
        // so painting the cloud over it leaves a thin dark rim below.
        fill(v, ellipse(14, 52, 112, 20), shadow);
        fill(v, curveShape(P(14, 56), {{P(18, 36), P(4, 50), P(6, 38)}, {P(42, 24), P(14, 22), P(32, 16)},
                                       {P(76, 22), P(46, 10), P(70, 8)}, {P(104, 36), P(86, 14), P(108, 22)},
                                       {P(110, 62), P(124, 36), P(130, 56)}, {P(14, 56), P(84, 70), P(36, 68)}}),
             cloud);
    }};
}

VbCanvas CloudWispView::canvas(const PalomirThemeColors& theme) const {
    // Here pink is the flavour with a colour of its own; sunset falls back to the theme's paper
    // colour, the reverse of CloudPuffView.
    const QColor wisp = flavor == CloudFlavor::pink ? rgb(0.98, 0.847, 0.878) : Color(theme.tokens.artPaper);
    return {size, size * 0.42, 120, 50, [wisp](Vb& v) {
        fill(v, curveShape(P(8, 30), {{P(22, 22), P(4, 22), P(14, 18)}, {P(48, 20), P(26, 12), P(42, 12)},
                                      {P(70, 26), P(56, 14), P(70, 18)}, {P(88, 34), P(84, 22), P(92, 28)},
                                      {P(8, 30), P(70, 38), P(24, 38)}}),
             wisp);
    }};
}

VbCanvas ThunderView::canvas() const {
    return {size, size * 0.94, 160, 150, [](Vb& v) {
        fill(v, ellipse(12, 90, 136, 20), rgb(0.102, 0.102, 0.165));
        fill(v, curveShape(P(16, 92), {{P(14, 72), P(4, 88), P(4, 76)}, {P(32, 48), P(4, 56), P(18, 44)},
                                       {P(66, 38), P(30, 28), P(56, 22)}, {P(100, 38), P(70, 18), P(96, 20)},
                                       {P(132, 50), P(110, 24), P(134, 32)}, {P(138, 76), P(146, 52), P(152, 70)},
                                       {P(128, 96), P(148, 84), P(142, 96)}, {P(16, 92), P(122, 108), P(36, 108)}}),
             rgb(0.29, 0.29, 0.416));
        // The bolt is painted last and starts at y = 90, inside the cloud, so it seems to come out
        // of it. Its tip at y = 148 just fits the box height of 150.
        paint(v, polygon({P(76, 90), P(60, 124), P(76, 124), P(68, 148), P(100, 110), P(84, 110), P(92, 90)}),
              rgb(1, 0.91, 0.282), rgb(1, 0.659, 0.188), 2);
    }};
}

}  // namespace brevanto::app
