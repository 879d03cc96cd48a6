#pragma once
#include <QColor>
#include <QRectF>

#include <string_view>

class QPainter;

namespace brevanto::app {

// The symbol images of the topic screens, drawn in code by their symbol names
// ("chevron.left", "text.book.closed", "globe.europe.africa", …) into a
// square centred in `box`. An unknown name draws nothing.
struct TopicSymbols {
    static void paint(QPainter& p, std::string_view name, const QRectF& box, const QColor& color);
};

}  // namespace brevanto::app
