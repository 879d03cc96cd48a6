#pragma once
#include <QColor>
#include <QRectF>

#include <string_view>

class QPainter;

namespace brevanto::app::schools {

// Drawn stand-ins of the named system symbols the directory screens use
// ("magnifyingglass", "location", "phone.fill" …), fitted into `r`. An
// unknown name draws nothing.
void paintSymbol(QPainter& p, std::string_view name, const QRectF& r, const QColor& color, qreal weight = 1.6);

}  // namespace brevanto::app::schools
