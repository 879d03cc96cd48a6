#pragma once
// National flags drawn in code (simplified art for small sizes): colour
// emoji fonts that would show them are often missing on a desktop.
#include <QPainter>
#include <QRectF>
#include <string>

namespace brevanto::app {

// Draws the flag of the ISO 3166 region `region` ("DE", "GB", …) into `r`
// with rounded corners and a hairline edge; false, drawing nothing, for a
// region without art.
bool paintRegionFlag(QPainter& p, const QRectF& r, const std::string& region);

}  // namespace brevanto::app
