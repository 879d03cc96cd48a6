/*
 * Measures and paints a single line of text that shrinks before it is cut. Size hints, fitting and
 * painting all start from the same upper-cased text and spaced font, so they agree on the width. A
 * change that alters this width has to tell the layout as well as repaint.
 */
#include "app/design/QVText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "app/design/QVFont.h"

namespace brevanto::app {

QVText::QVText(const QString& text, const QFont& font, ColorRole color, QWidget* parent)
    : QWidget(parent), text_(text), font_(font), color_(std::move(color)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void QVText::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    updateGeometry();
    update();
}

void QVText::setKerning(qreal points) {
    kerning_ = points;
    updateGeometry();
    update();
}

void QVText::setUppercase(bool upper) {
    upper_ = upper;
    updateGeometry();
    update();
}

void QVText::setMinimumScale(qreal scale) {
    // The lower bound keeps the scale above zero, since widths are divided by it.
    minScale_ = std::clamp<qreal>(scale, 0.05, 1);
    updateGeometry();
}

void QVText::setAlignment(Qt::Alignment alignment) {
    align_ = alignment;
    update();
}

QString QVText::shownText() const { return upper_ ? text_.toUpper() : text_; }

QFont QVText::textFont() const {
    QFont f = font_;
    if (kerning_ != 0) f = QVFont::tracked(f, kerning_);
    return f;
}

qreal QVText::fitScale(qreal width) const {
    const qreal natural = QFontMetricsF(textFont()).horizontalAdvance(shownText());
    // Text 200 wide in 150 gets 0.75, or 0.8 if that is the minimum. Empty text stays at 1.
    if (natural <= width || natural <= 0) return 1;
    return std::max(minScale_, width / natural);
}

QString QVText::fittedText(qreal width) const {
    const qreal s = fitScale(width);
    // The limit is in unscaled units: 150 at 0.8 leaves room for 187.5.
    return QFontMetricsF(textFont()).elidedText(shownText(), Qt::ElideRight, width / s);
}

QSize QVText::sizeHint() const {
    const QFontMetricsF fm(textFont());
    // Rounded up, so that at its hinted width the text is neither shrunk nor elided.
    return QSize(int(std::ceil(fm.horizontalAdvance(shownText()))), int(std::ceil(fm.height())));
}

QSize QVText::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void QVText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal w = width();
    const qreal s = fitScale(w);
    p.setFont(textFont());
    // The layout stays left-to-right; the line's own direction comes from its text, so
    // Arabic reads right to left with its punctuation and Latin runs where they belong.
    p.setLayoutDirection(Qt::LayoutDirectionAuto);
    p.setPen(color_ ? color_(palomirTheme(this)) : Color(palomirTheme(this).tokens.text));
    // Enlarged by 1 / s, so that after scaling the area covers the widget again.
    const QRectF area(0, 0, w / s, height() / s);
    p.scale(s, s);
    p.drawText(area, int(align_) | Qt::TextSingleLine, fittedText(w));
}

}  // namespace brevanto::app
