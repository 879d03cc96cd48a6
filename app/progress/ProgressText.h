#pragma once
#include <QFont>
#include <QString>
#include <QWidget>

#include <string>
#include <string_view>

#include "app/design/QVText.h"
#include "app/design/QVWrapText.h"
#include "app/design/Theme.h"

class QPainter;

namespace brevanto::app {
namespace progress_text {

// The UI text of `key` in `lang`.
QString ui(const std::string& lang, std::string_view key);
QString q(const std::string& s);

// An accuracy 0…1 as a whole percentage, cut toward zero: 0.875 → 87. The
// product is taken in single precision, as the accuracy is.
int percentOf(float accuracy);
// "87 %" (with a space before the sign).
QString percentText(float accuracy);

// Desktop sizes of the platform text styles these screens name.
QFont caption(QFont::Weight w = QFont::Normal);      // 10
QFont caption2(QFont::Weight w = QFont::Normal);     // 9
QFont footnote(QFont::Weight w = QFont::Normal);     // 10
QFont subheadline(QFont::Weight w = QFont::Normal);  // 11
QFont callout(QFont::Weight w = QFont::Normal);      // 12
QFont body(QFont::Weight w = QFont::Normal);         // 13
QFont headline(QFont::Weight w = QFont::DemiBold);   // 13
QFont title3(QFont::Weight w = QFont::Normal);       // 15
QFont title(QFont::Weight w = QFont::Normal);        // 22
QFont spaced(QFont font, qreal points);

}  // namespace progress_text

// Symbol images of the progress screens, drawn in code by their symbol names
// ("chevron.left", "chevron.right", "tablecells", "chart.bar",
// "chart.xyaxis.line", "chart.bar.xaxis", "bubble.left.and.bubble.right.fill").
// An unknown name draws nothing.
struct ProgressSymbols {
    static void paint(QPainter& p, std::string_view name, const QRectF& box, const QColor& color);
};

// Wrapping text of the progress screens: the design kit's.
using WrapText = QVWrapText;

}  // namespace brevanto::app
