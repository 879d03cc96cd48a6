#pragma once
#include <QFont>
#include <QString>

#include <functional>
#include <string>
#include <string_view>

namespace brevanto::app {

// Where a home widget takes its language from at each redraw.
using LangSource = std::function<std::string()>;

namespace home_text {

// The UI text of `key` in `lang`.
QString ui(const std::string& lang, std::string_view key);

// Desktop sizes of the platform text styles the home screen names.
QFont footnote(QFont::Weight w = QFont::Normal);     // 10
QFont subheadline(QFont::Weight w = QFont::Normal);  // 11
QFont headline(QFont::Weight w = QFont::DemiBold);   // 13
QFont title3();                                      // 15
QFont caption(QFont::Weight w = QFont::Normal);      // 10

// `font` with absolute letter spacing in points.
QFont spaced(QFont font, qreal points);
// `font` at `scale` of its size.
QFont scaled(QFont font, qreal scale);

// One line in `width`: the largest scale from 1 down to `minScale` at which it
// fits, and the text shown at that scale (cut with an ellipsis when even the
// smallest does not fit).
struct Fitted {
    QFont font;
    QString text;
    qreal scale = 1;
};
Fitted fitLine(const QString& text, const QFont& font, qreal width, qreal minScale);

}  // namespace home_text
}  // namespace brevanto::app
