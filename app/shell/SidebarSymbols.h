#pragma once
#include <QColor>
#include <QRectF>

#include <string_view>

class QPainter;

namespace brevanto::app {

// Line drawings standing in for the mac build's system symbols of the
// sidebar rows, by the symbol's name; an unknown name draws a dot.
void paintSidebarSymbol(QPainter& p, const QRectF& box, std::string_view symbol, const QColor& color);

}  // namespace brevanto::app
