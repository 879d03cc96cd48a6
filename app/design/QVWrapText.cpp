/*
 * Wraps text to a given width and paints it, with an optional line limit. The height asked for and
 * the painting run the same layout with the same font, option and limit, so the lines painted are
 * the lines measured. A change to one of the two paths must be made in the other as well.
 */
#include "app/design/QVWrapText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace brevanto::app {


namespace {
// Lays the text out in `width`; returns the lines' height (all, or maxLines).
struct Laid {
    qreal height = 0;
    int lines = 0;
};
Laid layoutText(QTextLayout& layout, qreal width, int maxLines) {
    Laid laid;
    layout.beginLayout();
    qreal y = 0;
    // QTextLine's height leaves the leading out by default, so it is added between lines by hand
    // and taken off again after the last: three lines of 16 with leading 2 give 54 - 2 = 52.
    const qreal leading = QFontMetricsF(layout.font()).leading();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, y));
        y += line.height() + leading;
        ++laid.lines;
        // 0 means no limit. Stopping here leaves the rest of the text without a line, which
        // paintEvent detects by comparing positions.
        if (maxLines > 0 && laid.lines >= maxLines) break;
    }
    layout.endLayout();
    laid.height = std::max<qreal>(0, y - leading);
    return laid;
}

// QTextLayout breaks lines only at U+2028; a typed line feed would vanish.
QString layoutText(const QString& text) {
    QString t = text;
    // One character for one, so positions in the layout are also valid in the unchanged text, as
    // paintEvent needs.
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return t;
}
}  // namespace

QTextOption QVWrapText::paragraphOption(Qt::Alignment align) {
    QTextOption o(align);
    // A word longer than the line is broken inside rather than running out of the widget.
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The paragraph takes its direction from its text; the alignment is not mirrored.
    o.setTextDirection(Qt::LayoutDirectionAuto);
    return o;
}

QVWrapText::QVWrapText(const QString& text, const QFont& font, QVText::ColorRole color, QWidget* parent)
    : QWidget(parent), text_(text), color_(std::move(color)) {
    setFont(font);
    QSizePolicy sp(QSizePolicy::Preferred, QSizePolicy::Preferred);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QVWrapText::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void QVWrapText::setColorRole(QVText::ColorRole color) {
    color_ = std::move(color);
    update();
}

QVWrapText::QVWrapText(const QString& text, const QFont& font, QVText::ColorRole color, Qt::Alignment align,
                       QWidget* parent)
    : QVWrapText(text, font, std::move(color), parent) {
    align_ = align;
}

void QVWrapText::setOpacity(qreal opacity) {
    opacity_ = opacity;
    update();
}

void QVWrapText::setMaxLines(int lines) {
    maxLines_ = lines;
    updateGeometry();
}

void QVWrapText::setAlignment(Qt::Alignment a) {
    align_ = a;
    update();
}

int QVWrapText::heightForWidth(int width) const {
    if (text_.isEmpty()) return 0;
    QTextLayout layout(layoutText(text_), font());
    layout.setTextOption(paragraphOption(align_));
    return int(std::ceil(layoutText(layout, width, maxLines_).height));
}

QSize QVWrapText::sizeHint() const {
    const QFontMetricsF fm(font());
    // The extra unit keeps rounding from pushing the last word onto a second line. An advance of
    // 200.3 gives 202; one of 620 is held to 480 and wraps.
    const int natural = int(std::ceil(fm.horizontalAdvance(text_))) + 1;
    const int w = std::min(natural, 480);
    return QSize(w, heightForWidth(w));
}

QSize QVWrapText::minimumSizeHint() const {
    const QFontMetricsF fm(font());
    return QSize(std::min(int(std::ceil(fm.horizontalAdvance(text_))) + 1, 40), int(std::ceil(fm.height())));
}

void QVWrapText::paintEvent(QPaintEvent*) {
    if (text_.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setLayoutDirection(Qt::LayoutDirectionAuto);  // for the elided last line
    QColor ink = color_(palomirTheme(this));
    // Multiplies the role's own alpha: 0.5 at opacity 0.6 becomes 0.3.
    ink.setAlphaF(ink.alphaF() * opacity_);
    p.setPen(ink);
    QTextLayout layout(layoutText(text_), font());
    layout.setTextOption(paragraphOption(align_));
    const Laid laid = layoutText(layout, width(), maxLines_);
    // Only vertical centring is handled here: 40 of text in a height of 60 starts at 10. Otherwise
    // the text starts at the top.
    const qreal dy = (align_ & Qt::AlignVCenter) ? (height() - laid.height) / 2 : 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        QTextLine line = layout.lineAt(i);
        // True only when the limit cut something off; a text that just fills its lines is drawn
        // normally.
        const bool last = maxLines_ > 0 && i == layout.lineCount() - 1 &&
                          line.textStart() + line.textLength() < text_.size();
        if (last) {
            // Takes everything from this line's start, not just the line, so the text is too long
            // and gets its ellipsis. simplified() turns later line breaks into spaces.
            const QString rest = text_.mid(line.textStart());
            const QString elided = QFontMetricsF(font()).elidedText(rest.simplified(), Qt::ElideRight, width());
            // Drawing at a point places the baseline there, hence the ascent.
            p.drawText(QPointF(0, line.y() + dy + line.ascent()), elided);
        } else {
            line.draw(&p, QPointF(0, dy));
        }
    }
}

}  // namespace brevanto::app
