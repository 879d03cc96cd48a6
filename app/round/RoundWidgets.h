#pragma once
// Small drawing pieces shared by the round screens: the named text styles,
// a wrapping plain-text widget, and the few symbols the screens draw.
#include "app/design/QVWrapText.h"
#include <QAbstractButton>
#include <QFont>
#include <QPainterPath>
#include <QWidget>

class QAbstractScrollArea;

#include <functional>

#include "app/design/QVPressStyle.h"
#include "app/design/Theme.h"

namespace brevanto::app {

// Desktop sizes of the named text styles.
namespace rstyle {
QFont largeTitle(QFont::Weight w = QFont::DemiBold);  // 26
QFont title(QFont::Weight w = QFont::Bold);           // 22
QFont title2();                                       // 17
QFont title3();                                       // 15
QFont headline(QFont::Weight w = QFont::Bold);        // 13
QFont body();                                         // 13
QFont callout(QFont::Weight w = QFont::Normal);       // 12
QFont subheadline(QFont::Weight w = QFont::Normal);   // 11
QFont footnote();                                     // 10
QFont caption(QFont::Weight w = QFont::Normal);       // 10
QFont caption2();                                     // 10
}  // namespace rstyle

using ColorRole = std::function<QColor(const PalomirThemeColors&)>;

// The theme's sky as a vertical gradient over `area` of `w`: the round
// screens' background while no animated backdrop is installed.
void paintPlainSky(QWidget* w, const QRect& area);

// A slim scroll indicator for `area`: a rounded thumb in the theme's soft
// text colour on no track, so the scrolling sheet shows no edge or groove.
void slimScrollIndicator(QAbstractScrollArea* area, const PalomirThemeColors& theme);

// Wrapping text of the round screens: the design kit's.
using WrapText = QVWrapText;

// The drawn stand-ins of the platform's named symbols.
namespace symbol {
void xmark(QPainter& p, const QRectF& r, const QColor& c, qreal width = 2);
void checkmark(QPainter& p, const QRectF& r, const QColor& c, qreal width = 2);
void chevronRight(QPainter& p, const QRectF& r, const QColor& c, qreal width = 2);
void chevronLeft(QPainter& p, const QRectF& r, const QColor& c, qreal width = 2);
QPainterPath heart(const QRectF& r);
void book(QPainter& p, const QRectF& r, const QColor& c);
void antenna(QPainter& p, const QRectF& r, const QColor& c);
void photo(QPainter& p, const QRectF& r, const QColor& c);
// The HUD's stopwatch (U+23F1) and streak flame (U+1F525): drawn, because
// no font the app can count on has the flame, and one look for both chips.
void stopwatch(QPainter& p, const QRectF& r, const QColor& c);
void flame(QPainter& p, const QRectF& r, const QColor& c);
}  // namespace symbol

// A borderless button of one drawn symbol in a frame of at least 44 × 44
// (the quit and close controls, which take no press style).
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    using Painter = std::function<void(QPainter&, const QRectF&, const PalomirThemeColors&)>;
    SymbolButton(Painter painter, QSize size, QWidget* parent = nullptr);
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Painter painter_;
    QSize size_;
};

// Draws plain text with letter spacing (kerning in points).
QFont withSpacing(QFont f, qreal points);

}  // namespace brevanto::app
