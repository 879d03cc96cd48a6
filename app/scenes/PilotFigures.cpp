/*
 * Draws three standing pilots as flat vector figures. Each canvas() returns a VbCanvas holding the
 * frame size, the view-box size and a drawing callback; no shape is painted until that canvas
 * renders and hands the callback its Vb. The callbacks capture nothing, so a returned canvas does
 * not depend on the view that made it. Inside a callback, order is depth: later shapes cover
 * earlier ones, so moving a line can hide a sleeve, a face or a badge.
 */
#include "app/scenes/PilotFigures.h"

#include "app/scenes/DrifterBirdsClouds.h"

namespace brevanto::app {

using namespace vb;
using P = QPointF;

// Builds the palette once, on the first call, and returns the same object afterwards. The values
// fill the fields by position, so they must keep the order darkInk, skinDark, pilotGold, pilotRed,
// uniformBlue.
const PilotColors& PilotColors::shared() {
    static const PilotColors colors{rgb(0.039, 0.059, 0.094), rgb(0.847, 0.659, 0.471), rgb(0.941, 0.753, 0.251),
                                    rgb(0.91, 0.188, 0.282), rgb(0.165, 0.227, 0.408)};
    return colors;
}

VbCanvas StudentView::canvas() const {
    // The ratio 1.28 is slightly below 90/70 ≈ 1.286, so the figure is squeezed in height by under
    // half a percent: size 70 gives a frame of 70 × 89.6.
    return {size, size * 1.28, 70, 90, [](Vb& v) {
        const QColor jacket = rgb(0.227, 0.541, 0.784), skin = rgb(0.941, 0.816, 0.659);
        fill(v, rect(26, 68, 6, 18), rgb(0.227, 0.157, 0.094));
        fill(v, rect(38, 68, 6, 18), rgb(0.227, 0.157, 0.094));
        fill(v, ellipse(24, 84, 10, 4), rgb(0.102, 0.102, 0.102));
        fill(v, ellipse(36, 84, 10, 4), rgb(0.102, 0.102, 0.102));
        fill(v, polygon({P(18, 50), P(22, 46), P(48, 46), P(52, 50), P(50, 72), P(20, 72)}), jacket);
        fill(v, polygon({P(28, 46), P(35, 52), P(42, 46), P(38, 56), P(32, 56)}), Qt::white);
        fill(v, rect(14, 50, 6, 20), jacket);
        fill(v, rect(50, 50, 6, 20), jacket);
        circle(v, 17, 71, 3.5, skin);
        circle(v, 53, 71, 3.5, skin);
        fill(v, rect(31, 42, 8, 6), skin);
        circle(v, 35, 32, 13, skin);
        QPainterPath hair;
        hair.moveTo(22, 28);
        hair.cubicTo(22, 18, 48, 18, 48, 30);
        hair.lineTo(46, 26);
        hair.cubicTo(42, 22, 28, 22, 24, 26);
        hair.closeSubpath();
        fill(v, hair, rgb(0.353, 0.22, 0.094));
        circle(v, 31, 32, 1.4, Qt::black);
        circle(v, 39, 32, 1.4, Qt::black);
        // Drawn last so that it lies over the sleeve and the upper half of the hand at (17, 71).
        paint(v, rect(12, 58, 10, 13), rgb(0.941, 0.816, 0.408), rgb(0.227, 0.102, 0.031), 1);
    }};
}

VbCanvas CadetView::canvas() const {
    return {size, size * 1.28, 70, 90, [](Vb& v) {
        const PilotColors& c = PilotColors::shared();
        const QColor deep = rgb(0.039, 0.102, 0.22);
        fill(v, rect(26, 68, 6, 18), rgb(0.102, 0.157, 0.282));
        fill(v, rect(38, 68, 6, 18), rgb(0.102, 0.157, 0.282));
        fill(v, ellipse(24, 84, 10, 4), Qt::black);
        fill(v, ellipse(36, 84, 10, 4), Qt::black);
        fill(v, polygon({P(18, 48), P(22, 44), P(48, 44), P(52, 48), P(50, 72), P(20, 72)}), c.uniformBlue);
        fill(v, polygon({P(28, 44), P(35, 52), P(42, 44), P(40, 56), P(30, 56)}), deep);
        fill(v, polygon({P(33, 48), P(37, 48), P(36, 56), P(35, 60), P(34, 56)}), c.pilotGold);
        fill(v, rect(20, 44, 6, 3), c.pilotGold);
        fill(v, rect(44, 44, 6, 3), c.pilotGold);
        fill(v, rect(14, 48, 6, 22), c.uniformBlue);
        fill(v, rect(50, 48, 6, 22), c.uniformBlue);
        fill(v, rect(14, 64, 6, 2), c.pilotGold);
        fill(v, rect(50, 64, 6, 2), c.pilotGold);
        circle(v, 17, 71, 3.5, c.skinDark);
        circle(v, 53, 71, 3.5, c.skinDark);
        fill(v, rect(31, 40, 8, 6), c.skinDark);
        circle(v, 35, 30, 13, c.skinDark);
        // The cap follows the head, whose top is at y 17, and with its brim covers it down to y
        // 26; the eyes at y 32 stay clear.
        fill(v, polygon({P(21, 22), P(22, 14), P(48, 14), P(49, 22)}), c.uniformBlue);
        fill(v, rect(19, 22, 32, 4), deep);
        circle(v, 35, 18, 2.5, c.pilotGold);
        circle(v, 31, 32, 1.3, Qt::black);
        circle(v, 39, 32, 1.3, Qt::black);
        stroke(v, line(P(31, 38), P(39, 38)), rgb(0.353, 0.157, 0.094), 1.4);
    }};
}

VbCanvas CaptainView::canvas() const {
    return {size, size * 1.42, 70, 100, [](Vb& v) {
        const PilotColors& c = PilotColors::shared();
        fill(v, rect(26, 74, 6, 22), c.darkInk);
        fill(v, rect(38, 74, 6, 22), c.darkInk);
        fill(v, ellipse(24, 94, 10, 4), Qt::black);
        fill(v, ellipse(36, 94, 10, 4), Qt::black);
        fill(v, polygon({P(14, 52), P(20, 46), P(50, 46), P(56, 52), P(54, 78), P(16, 78)}), c.darkInk);
        fill(v, polygon({P(28, 46), P(35, 54), P(42, 46), P(40, 60), P(30, 60)}), Qt::white);
        fill(v, polygon({P(33, 50), P(37, 50), P(36, 60), P(35, 62), P(34, 60)}), rgb(0.102, 0.102, 0.165));
        // The gold band reaches x 14 and x 56. The sleeves drawn after it cover x 10 to 16 and 54
        // to 60, which hides its ends.
        fill(v, polygon({P(20, 56), P(14, 58), P(14, 60), P(26, 62), P(35, 64), P(44, 62), P(56, 60), P(56, 58),
                         P(50, 56)}), c.pilotGold);
        circle(v, 35, 62, 2, c.pilotRed);
        fill(v, rect(10, 50, 6, 26), c.darkInk);
        fill(v, rect(54, 50, 6, 26), c.darkInk);
        // Four stripes on each sleeve, 2.4 apart and 1.4 high, leave gaps of 1; the last ends at y
        // 74.6, inside the sleeve's end at 76.
        for (double y : {66.0, 68.4, 70.8, 73.2}) {
            fill(v, rect(10, y, 6, 1.4), c.pilotGold);
            fill(v, rect(54, y, 6, 1.4), c.pilotGold);
        }
        circle(v, 13, 78, 3.5, c.skinDark);
        circle(v, 57, 78, 3.5, c.skinDark);
        fill(v, rect(31, 42, 8, 6), c.skinDark);
        circle(v, 35, 32, 13, c.skinDark);
        fill(v, polygon({P(19, 22), P(21, 12), P(49, 12), P(51, 22)}), c.darkInk);
        fill(v, rect(17, 22, 36, 4), c.darkInk);
        fill(v, polygon({P(28, 16), P(35, 14), P(42, 16), P(40, 20), P(30, 20)}), c.pilotGold);
        // The lenses are 85 percent opaque, so the face shows faintly through. They leave a gap of
        // 1.6 between them, which the gold line from x 34 to 36 bridges.
        circle(v, 31, 32, 3.2, rgb(0, 0, 0, 0.85));
        circle(v, 39, 32, 3.2, rgb(0, 0, 0, 0.85));
        stroke(v, line(P(34, 32), P(36, 32)), c.pilotGold, 1.2);
        circle(v, 30, 31, 0.8, Qt::white);
        circle(v, 38, 31, 0.8, Qt::white);
    }};
}

}  // namespace brevanto::app
