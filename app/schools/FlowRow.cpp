/*
 * Wraps items into rows with one greedy rule applied twice: once to measure the total size and
 * once to position each item. The QLayout overrides feed both from the same size hints, so the
 * height reported to Qt matches the rows laid out later. The layout owns its items until takeAt
 * hands one back to the caller.
 */
#include "app/schools/FlowRow.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace brevanto::app {

FlowRow::FlowRow(qreal spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowRow::~FlowRow() {
    for (QLayoutItem* i : items_) delete i;
}

QSizeF FlowRow::sizeThatFits(const std::vector<QSizeF>& sizes, std::optional<qreal> width, qreal spacing) {
    const qreal limit = width ? *width : std::numeric_limits<qreal>::infinity();
    qreal x = 0, y = 0, rowHeight = 0;
    for (const QSizeF& s : sizes) {
        // The first item of a row never wraps, so one wider than the limit gets a row to itself
        // instead of leaving an empty row above. With limit 100, spacing 10 and widths 50, 40, 30,
        // the second ends exactly at 100 and stays; the third would start at 110 and wraps.
        if (x > 0 && x + s.width() > limit) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        x += s.width() + spacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    return QSizeF(width ? *width : x, y + rowHeight);
}

std::vector<QRectF> FlowRow::place(const std::vector<QSizeF>& sizes, const QRectF& rect, qreal spacing) {
    std::vector<QRectF> out;
    out.reserve(sizes.size());
    qreal x = rect.left(), y = rect.top(), rowHeight = 0;
    for (const QSizeF& s : sizes) {
        // Must stay the same test as in sizeThatFits, shifted by the left edge, or rows would no
        // longer fit the height promised by heightForWidth.
        if (x > rect.left() && x + s.width() > rect.right()) {
            x = rect.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        out.emplace_back(QPointF(x, y), s);
        x += s.width() + spacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    return out;
}

void FlowRow::addItem(QLayoutItem* item) { items_.push_back(item); }
// Null past the end is how Qt's own loops over a layout know to stop.
QLayoutItem* FlowRow::itemAt(int index) const {
    return index >= 0 && index < int(items_.size()) ? items_[std::size_t(index)] : nullptr;
}
QLayoutItem* FlowRow::takeAt(int index) {
    if (index < 0 || index >= int(items_.size())) return nullptr;
    QLayoutItem* i = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    return i;
}

// Empty items, such as hidden widgets, are left out so they leave no gap. Indexes here therefore
// need not match those in items_.
std::vector<QSizeF> FlowRow::itemSizes() const {
    std::vector<QSizeF> sizes;
    for (QLayoutItem* i : items_)
        if (!i->isEmpty()) sizes.emplace_back(i->sizeHint());
    return sizes;
}

QSize FlowRow::sizeHint() const {
    const QSizeF s = sizeThatFits(itemSizes(), std::nullopt, spacing_);
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

QSize FlowRow::minimumSize() const {
    // As narrow as the widest item; the height follows heightForWidth.
    qreal w = 0, h = 0;
    for (const QSizeF& s : itemSizes()) {
        w = std::max(w, s.width());
        h = std::max(h, s.height());
    }
    return QSize(int(std::ceil(w)), int(std::ceil(h)));
}

int FlowRow::heightForWidth(int width) const {
    return int(std::ceil(sizeThatFits(itemSizes(), qreal(width), spacing_).height()));
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    std::vector<QLayoutItem*> shown;
    // Same filter and order as itemSizes, so shown[k] belongs to frames[k].
    for (QLayoutItem* i : items_)
        if (!i->isEmpty()) shown.push_back(i);
    // QRectF's right edge is left plus width, while QRect::right() is one less; a 100 wide rect
    // wraps at 100 here, as in heightForWidth.
    const auto frames = place(itemSizes(), QRectF(rect), spacing_);
    for (std::size_t k = 0; k < shown.size(); ++k) shown[k]->setGeometry(frames[k].toRect());
}

}  // namespace brevanto::app
