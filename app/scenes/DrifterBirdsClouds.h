#pragma once

#include <QPainterPath>
#include <initializer_list>

#include "app/design/Theme.h"
#include "app/scenes/VbCanvas.h"

namespace brevanto::app {

// One cubic segment of a curve shape: end point, first control, second control.
struct CubicTo {
    QPointF to, c1, c2;
};
// A closed path of cubic segments starting at `from`.
QPainterPath curveShape(QPointF from, std::initializer_list<CubicTo> segments);

enum class EagleVariant { bald, golden };
enum class SparrowVariant { brown, blue, coral };
enum class HummingbirdVariant { teal, ruby, amber };
enum class CloudFlavor { white, pink, sunset };

// Static flat drawings of the sky background, facing right; `size` is the width in points.
struct CondorView {
    double size = 0;
    VbCanvas canvas() const;
};
struct EagleView {
    double size = 0;
    EagleVariant variant = EagleVariant::bald;
    VbCanvas canvas() const;
};
struct SparrowView {
    double size = 0;
    SparrowVariant variant = SparrowVariant::brown;
    VbCanvas canvas() const;
};
struct HummingbirdView {
    double size = 0;
    HummingbirdVariant variant = HummingbirdVariant::teal;
    VbCanvas canvas() const;
};
struct CloudPuffView {
    double size = 0;
    CloudFlavor flavor = CloudFlavor::white;
    VbCanvas canvas(const PalomirThemeColors& theme) const;
};
struct CloudWispView {
    double size = 0;
    CloudFlavor flavor = CloudFlavor::white;
    VbCanvas canvas(const PalomirThemeColors& theme) const;
};
struct ThunderView {
    double size = 0;
    VbCanvas canvas() const;
};

}  // namespace brevanto::app
