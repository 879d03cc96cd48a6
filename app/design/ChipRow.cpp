/*
 * Scrolls one content widget sideways and lays a round arrow button over each end. Wheel turns and
 * arrow clicks only set the horizontal scroll bar; its value and range signals, together with
 * resizes, then run updateArrows, which places both arrows and shows those with something left to
 * reach. The scroll bar is thus the single record of the position.
 */
#include "app/design/ChipRow.h"

#include <QPainter>
#include <QPolygonF>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

#include "app/design/Theme.h"

namespace brevanto::app {

namespace {

// The arrow at one end of a chip row: a small disc over the chips.
class RowArrow : public QAbstractButton {
public:
    RowArrow(bool left, QWidget* parent) : QAbstractButton(parent), left_(left) {
        setFocusPolicy(Qt::NoFocus);  // the chips themselves take Tab
        setCursor(Qt::PointingHandCursor);
        setObjectName(left ? "more.before" : "more.after");
        setAccessibleName(left ? QStringLiteral("‹") : QStringLiteral("›"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const auto& t = palomirTheme(this).tokens;
        const QRectF disc = QRectF(rect()).adjusted(2, 2, -2, -2);
        p.setPen(QPen(Color(t.line), 1));
        QColor fill = Color(t.cardBg);
        // Full opacity, whatever alpha the theme colour has, keeps the chips from showing through
        // the disc.
        fill.setAlpha(255);
        p.setBrush(fill);
        p.drawEllipse(disc);
        paintChevron(p, disc.adjusted(8, 8, -8, -8), Color(t.text));
    }

private:
    void paintChevron(QPainter& p, const QRectF& r, const QColor& c) const {
        p.setPen(QPen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        const qreal side = std::min(r.width(), r.height());
        const QRectF b(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        auto at = [&](qreal x, qreal y) { return QPointF(b.left() + x * side, b.top() + y * side); };
        p.drawPolyline(QPolygonF({at(left_ ? 0.65 : 0.35, 0.15), at(left_ ? 0.3 : 0.7, 0.5), at(left_ ? 0.65 : 0.35, 0.85)}));
    }
    bool left_;
};

}  // namespace

ChipRow::ChipRow(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setWidget(content);
    // The arrows are children of the scroll area, not of the content, so they stay put while the
    // chips move. Both must exist before updateArrows first runs.
    before_ = new RowArrow(true, this);
    after_ = new RowArrow(false, this);
    connect(before_, &QAbstractButton::clicked, this, [this] { page(-1); });
    connect(after_, &QAbstractButton::clicked, this, [this] { page(1); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &ChipRow::updateArrows);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &ChipRow::updateArrows);
    updateArrows();
}

bool ChipRow::moreBefore() const { return horizontalScrollBar()->value() > horizontalScrollBar()->minimum(); }
bool ChipRow::moreAfter() const { return horizontalScrollBar()->value() < horizontalScrollBar()->maximum(); }

// A plain mouse has only the vertical wheel: it moves the row sideways. At
// an end the wheel goes on to the page around the row.
void ChipRow::wheelEvent(QWheelEvent* e) {
    QScrollBar* bar = horizontalScrollBar();
    const QPoint pixels = e->pixelDelta();
    const QPoint angle = e->angleDelta();
    // Pixel deltas win when present; otherwise a wheel notch of 120 gives 60 px. The larger axis
    // decides.
    int delta = 0;
    if (!pixels.isNull()) delta = std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y();
    else delta = (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) * 60 / 120;
    const int before = bar->value();
    bar->setValue(before - delta);
    // setValue clamps to the range, so an unchanged value means there was nowhere left to go.
    if (bar->value() != before) e->accept();
    else e->ignore();
}

void ChipRow::resizeEvent(QResizeEvent* e) {
    // A new height can leave the bar's range as it was, so its signals alone would not re-place
    // the arrows.
    QScrollArea::resizeEvent(e);
    updateArrows();
}

void ChipRow::page(int direction) {
    QScrollBar* bar = horizontalScrollBar();
    // A 400 px viewport moves by 300, keeping a quarter of the old view in sight; the step never
    // drops below 40.
    bar->setValue(bar->value() + direction * std::max(40, viewport()->width() * 3 / 4));
}

void ChipRow::updateArrows() {
    // Height 48 gives 32 px arrows at y 8; a lower row shrinks them to its own height.
    const int side = std::min(height(), 32);
    const int y = (height() - side) / 2;
    before_->setGeometry(0, y, side, side);
    after_->setGeometry(width() - side, y, side, side);
    before_->setVisible(moreBefore());
    after_->setVisible(moreAfter());
    before_->raise();
    after_->raise();
}

}  // namespace brevanto::app
